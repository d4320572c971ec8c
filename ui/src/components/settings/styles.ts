// Class names the settings dialog's tabs share.
export const field = "mt-1.5 block w-full rounded-lg border bg-surface px-3 py-2 text-sm";
export const sectionTitle = "text-sm font-semibold text-ink";
