# Built-in data files of quorvel_core, compiled in. Each becomes
# quorvel::core::data::<symbol> in <embedded/quorvel_core.hpp>.
quorvel_embed_files(TARGET quorvel_core NAMESPACE quorvel::core::data FILES
  postcodes_tsv ${CMAKE_CURRENT_SOURCE_DIR}/data/postcodes.tsv)
