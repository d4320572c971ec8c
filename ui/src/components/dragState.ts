// Page-wide state that is not part of the session store: whether files are
// being dragged over the window (drop overlay, paste area border) and the
// last model download progress the back end reported (the wizard's bar).
import { create } from "zustand";
import type { ModelDownloadProgress } from "../types";

export const useDragState = create<{ dragging: boolean; setDragging(on: boolean): void }>()((set) => ({
  dragging: false,
  setDragging: (dragging) => set({ dragging }),
}));

export const useModelDownload = create<{
  progress: ModelDownloadProgress | null;
  setProgress(p: ModelDownloadProgress | null): void;
}>()((set) => ({
  progress: null,
  setProgress: (progress) => set({ progress }),
}));
