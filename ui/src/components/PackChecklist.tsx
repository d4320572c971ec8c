// One row per built-in pack with its checkbox, icon, name and description.
// The last checked pack cannot be unchecked.
import type { TextTable } from "../texts";
import { PACK_ORDER } from "../store/rules";
import { packIcon } from "./packIcons";

export function PackChecklist({
  texts,
  selected,
  onToggle,
}: {
  texts: TextTable;
  selected: readonly string[];
  onToggle(id: string): void;
}) {
  return (
    <ul className="space-y-1.5">
      {PACK_ORDER.map((id) => {
        const Icon = packIcon(id);
        const on = selected.includes(id);
        const locked = on && selected.length <= 1;
        const entry = texts.packs[id];
        return (
          <li key={id}>
            <label
              className={`flex items-start gap-3 rounded-xl border px-3 py-2.5 ${
                on ? "border-teal/40 bg-teal/5" : "border-hairline bg-surface"
              } ${locked ? "cursor-not-allowed" : "cursor-pointer hover:bg-mist/60"}`}
            >
              <input
                type="checkbox"
                className="mt-1 h-4 w-4 accent-[var(--teal)]"
                checked={on}
                disabled={locked}
                onChange={() => onToggle(id)}
                aria-label={entry.name}
              />
              <Icon className="mt-0.5 h-5 w-5 shrink-0 text-teal" aria-hidden />
              <span>
                <span className="block text-sm font-semibold text-ink">{entry.name}</span>
                <span className="block text-xs text-steel">{entry.desc}</span>
              </span>
            </label>
          </li>
        );
      })}
    </ul>
  );
}
