// How the user works on the document: the mode and tab, the AI-copy state,
// the finding under the pointer and files dragged over the window.
import type { ActiveTab, WorkflowMode } from "../../types";
import type { SliceCreator } from "../state";

export interface WorkspaceData {
  workflowMode: WorkflowMode;
  activeTab: ActiveTab;
  promptGuardEnabled: boolean;
  copiedFeedback: boolean;
  hasCopiedForAi: boolean;
  hoveredSpanId: string | null;
  /** Files are dragged over the window (drop overlay, paste area border). */
  dragging: boolean;
}

export interface WorkspaceActions {
  setWorkflowMode(mode: WorkflowMode): void;
  setActiveTab(tab: ActiveTab): void;
  setPromptGuardEnabled(on: boolean): void;
  setCopiedFeedback(on: boolean): void;
  setHasCopiedForAi(on: boolean): void;
  setHoveredSpanId(id: string | null): void;
  setDragging(on: boolean): void;
}

export const WORKSPACE_INITIAL: WorkspaceData = {
  workflowMode: "ai_safe",
  activeTab: "review",
  promptGuardEnabled: true,
  copiedFeedback: false,
  hasCopiedForAi: false,
  hoveredSpanId: null,
  dragging: false,
};

export const createWorkspaceSlice: SliceCreator<WorkspaceData & WorkspaceActions> = (set) => ({
  ...WORKSPACE_INITIAL,
  setWorkflowMode: (workflowMode) => set({ workflowMode, activeTab: "review", hasCopiedForAi: false }),
  setActiveTab: (activeTab) => set({ activeTab }),
  setPromptGuardEnabled: (promptGuardEnabled) => set({ promptGuardEnabled }),
  setCopiedFeedback: (copiedFeedback) => set({ copiedFeedback }),
  setHasCopiedForAi: (hasCopiedForAi) => set({ hasCopiedForAi }),
  setHoveredSpanId: (hoveredSpanId) => set({ hoveredSpanId }),
  setDragging: (dragging) => set({ dragging }),
});
