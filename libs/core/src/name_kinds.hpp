// The kinds that name a person of the document (not relatives): the names
// the compound-surname repair widens and the name spans that a longer
// propagated occurrence may replace.
#pragma once

#include <quorvel/core/types.hpp>

namespace quorvel::core::detail {

inline bool is_person_name_kind(EntityKind kind) {
  switch (kind) {
    case EntityKind::PatientName:
    case EntityKind::DoctorName:
    case EntityKind::PersonName:
    case EntityKind::StudentName:
    case EntityKind::GuardianName:
    case EntityKind::TeacherName:
      return true;
    default:
      return false;
  }
}

}  // namespace quorvel::core::detail
