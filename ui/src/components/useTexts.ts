import { useUi } from "../store/store";
import { textsFor } from "../texts";
import type { TextTable } from "../texts";

/** The table of the interface language in the application status. */
export function useTexts(): TextTable {
  return textsFor(useUi((s) => s.appStatus?.settings.language));
}
