// Whether files are being dragged over the window (drop overlay, paste area border).
import { create } from "zustand";

export const useDragState = create<{ dragging: boolean; setDragging(on: boolean): void }>()((set) => ({
  dragging: false,
  setDragging: (dragging) => set({ dragging }),
}));
