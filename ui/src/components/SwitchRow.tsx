// An on/off setting with its title and description, as the wizard and the
// settings dialog show the AI shortcuts switch.
export function SwitchRow({
  checked,
  onChange,
  title,
  desc,
  className = "",
}: {
  checked: boolean;
  onChange(on: boolean): void;
  title: string;
  desc: string;
  /** Extra classes of the row (a framed card in the wizard). */
  className?: string;
}) {
  return (
    <label className={`flex cursor-pointer items-start gap-3 ${className}`.trim()}>
      <input
        type="checkbox"
        role="switch"
        className="mt-1 h-4 w-4 accent-[var(--teal)]"
        checked={checked}
        onChange={(e) => onChange(e.target.checked)}
      />
      <span>
        <span className="block text-sm font-semibold text-ink">{title}</span>
        <span className="block text-xs text-steel">{desc}</span>
      </span>
    </label>
  );
}
