// The three choices for the visibility of the PDF black-out mode switch, as
// the setup wizard and the settings dialog both offer them.
import type { ModeToggleVisibility } from "../types";

export const MODE_TOGGLE_CHOICES: readonly ModeToggleVisibility[] = ["auto", "hide", "always"];

export function ModeToggleChoices({
  name,
  value,
  onChange,
  labelOf,
  recommended,
}: {
  /** The radio group's name. */
  name: string;
  value: ModeToggleVisibility;
  onChange(mode: ModeToggleVisibility): void;
  labelOf(mode: ModeToggleVisibility): string;
  /** The badge of the "auto" choice. */
  recommended: string;
}) {
  return (
    <div className="mt-2 flex flex-wrap gap-2">
      {MODE_TOGGLE_CHOICES.map((mode) => (
        <label
          key={mode}
          className={`flex cursor-pointer items-center gap-2 rounded-lg border px-3 py-1.5 text-sm ${
            value === mode ? "border-teal bg-teal/5" : "border-hairline"
          }`}
        >
          <input
            type="radio"
            name={name}
            value={mode}
            checked={value === mode}
            onChange={() => onChange(mode)}
            className="accent-[var(--teal)]"
          />
          {labelOf(mode)}
          {mode === "auto" && (
            <span className="rounded-full bg-teal px-2 py-0.5 text-[10px] font-semibold uppercase text-white">
              {recommended}
            </span>
          )}
        </label>
      ))}
    </div>
  );
}
