import { BookOpen, Briefcase, GraduationCap, Landmark, Shield, Stethoscope } from "lucide-react";
import type { LucideIcon } from "lucide-react";

const PACK_ICONS: Record<string, LucideIcon> = {
  general: Shield,
  medical: Stethoscope,
  legal: Landmark,
  finance: Briefcase,
  school: GraduationCap,
};

export function packIcon(id: string): LucideIcon {
  return PACK_ICONS[id] ?? BookOpen;
}
