// Random (version 4) UUIDs in their lower-case 8-4-4-4-12 text form.
#pragma once

#include <string>

namespace quorvel {

std::string new_uuid_v4();

}  // namespace quorvel
