/*
 * Checks the part of the model manager that works on local files: the shipped artifact table and
 * its parser, the rules for usable model folders, file digests, folder import and the JSON form of
 * a progress event. Helpers fill temporary folders with tiny or sparse files, because most of
 * these rules go by name, place and size and not by content. Where digests matter, a small table
 * is computed from the files themselves and passed to the import. Many tests are lists of named
 * cases run through one loop, so a new rule is usually one more row.
 */
#include <quorvel/app/model_manager.hpp>
#include <quorvel/app/model_manager_json.hpp>

#include "https_fixture.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {
namespace fs = std::filesystem;
using quorvel::testsupport::read_file;
using quorvel::testsupport::TempDir;
using quorvel::testsupport::write_file;
using namespace quorvel::app::model_manager;

// A name ending in "/" becomes a folder, any other a one-byte file. The folder itself is created
// even for an empty list, which gives the import test its folder without model files.
void make_files(const fs::path& folder, const std::vector<std::string>& names) {
  fs::create_directories(folder);
  for (const std::string& name : names) {
    if (name.ends_with("/")) fs::create_directories(folder / name);
    else write_file(folder / name, "x");
  }
}

// The default model's files at their table sizes, as sparse files.
void make_default_model(const fs::path& folder) {
  // Growing an empty file fills it with zero bytes, so the sizes match the table but the digests
  // do not. This suits only checks that go by size, such as the folder resolution.
  for (const ModelArtifact& a : default_model_artifacts()) {
    write_file(folder / a.file_name, "");
    fs::resize_file(folder / a.file_name, a.size);
  }
}

TEST(ModelStoreTable, ShippedTableHasTheHubFilesAndThePreparedOnes) {
  const ModelTable& model = default_model_table();
  const std::vector<ModelArtifact>& table = model.artifacts;
  ASSERT_EQ(table.size(), 7u);
  const std::vector<std::string> names = {"hub/config.json", "hub/vocab.txt", "hub/tokenizer_config.json",
                                          "hub/model.safetensors", "config.json", "tokenizer.json", "model.onnx"};
  const std::string revision = "d1a3e8f13f8c3566299d95fcfc9a8d2382a9affc";
  // The first four entries are downloaded from the hub. The last three are marked as prepared, and
  // having no mirrors they cannot be fetched.
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(table[i].file_name, names[i]);
    EXPECT_EQ(table[i].sha256.size(), 64u);
    EXPECT_EQ(table[i].prepared, i >= 4);
    if (i < 4) {
      // The hub at the pinned revision; no second mirror.
      const std::string hub_file = names[i].substr(4);
      // The "hub/" prefix belongs to the local layout only: "hub/vocab.txt" is requested as
      // "vocab.txt" below the revision.
      EXPECT_EQ(table[i].hub_path, "dslim/bert-base-NER/resolve/" + revision + "/" + hub_file);
      EXPECT_EQ(table[i].mirror_urls, std::vector<std::string>{"https://huggingface.co/" + table[i].hub_path});
    } else {
      EXPECT_TRUE(table[i].mirror_urls.empty());
    }
  }
  // The weights make up nearly the whole download: 433,506,632 - 433,292,294 leaves 214,338 bytes
  // for everything else that download_size counts. A change of model has to update both numbers.
  EXPECT_EQ(table[3].size, 433'292'294u);
  EXPECT_EQ(download_size(table), 433'506'632u);
  EXPECT_EQ(model.prepare, kPrepareBert);
  EXPECT_EQ(model.licence, "MIT");
  // An ordered list of pairs, so a changed order fails the comparison just as a changed name does.
  EXPECT_EQ(model.label_map, (std::vector<std::pair<std::string, std::string>>{
                                 {"PER", "PERSON_NAME"}, {"ORG", "COMPANY_NAME"}, {"LOC", "CITY"}}));
}

TEST(ModelStoreTable, HfEndpointReplacesTheHubHost) {
  const ModelArtifact& vocab = default_model_artifacts()[1];
  // An empty endpoint means no override.
  EXPECT_EQ(artifact_urls(vocab, ""), vocab.mirror_urls);
  // The endpoint's trailing slash must not be doubled when the hub path is appended; the endpoint
  // without a slash further down gives the same form.
  EXPECT_EQ(artifact_urls(vocab, "https://hub-mirror.example/"),
            std::vector<std::string>{"https://hub-mirror.example/" + vocab.hub_path});
  ModelArtifact two = vocab;
  // Only the hub's URL is replaced. A further mirror keeps its address and its place after it.
  two.mirror_urls.push_back("https://second.example/x");
  EXPECT_EQ(artifact_urls(two, "https://m.example"),
            (std::vector<std::string>{"https://m.example/" + vocab.hub_path, "https://second.example/x"}));
  // A file with no hub path keeps its mirrors.
  ModelArtifact local = vocab;
  // With nothing to append to the endpoint, the override has no effect and the original host
  // stays.
  local.hub_path.clear();
  EXPECT_EQ(artifact_urls(local, "https://m.example"), vocab.mirror_urls);
}

TEST(ModelStoreTable, HostsBuildTheTwoMirrorsAndNeedDigests) {
  // Well-formed made-up values: 64 lower-case hex digits for a digest and 40 for a revision.
  const std::string digest(64, 'a');
  const std::string revision(40, '0');
  const std::string table = R"({"hub_host": "hub.example", "mirror_host": "models.example", "publisher": "acme",
    "repository": "nym", "revision": ")" + revision + R"(", "artifacts": [{"file_name": "config.json", "size": 3, "sha256": ")" +
                            digest + R"("}]})";
  auto parsed = parse_artifact_table(table);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_EQ(parsed->size(), 1u);
  // The hub comes first, so it is the first to be tried. Its URL is joined from host, publisher,
  // repository, "resolve", revision and file name, which is why a hub host without a repository or
  // revision is refused below.
  EXPECT_EQ((*parsed)[0].mirror_urls,
            (std::vector<std::string>{
                "https://hub.example/acme/nym/resolve/" + revision + "/config.json",
                "https://models.example/dir-uvo-dididezeduda-ror8/config.json"}));

  // Rows about file names, sizes and prepare steps leave both hosts empty, which keeps the rules
  // for mirrors out of their way.
  const std::vector<std::pair<const char*, std::string>> broken = {
      {"a mirror without a digest", R"({"hub_host": "", "mirror_host": "m.example", "publisher": "", "revision": "",
          "artifacts": [{"file_name": "config.json", "size": 3, "sha256": ""}]})"},
      {"a digest in capitals", R"({"hub_host": "", "mirror_host": "", "publisher": "", "revision": "",
          "artifacts": [{"file_name": "config.json", "size": 3, "sha256": ")" + std::string(64, 'A') + R"("}]})"},
      {"a host with a path", R"({"hub_host": "", "mirror_host": "m.example/x", "publisher": "", "revision": "",
          "artifacts": [{"file_name": "a", "size": 3, "sha256": ")" + digest + R"("}]})"},
      {"a hub without revision", R"({"hub_host": "h.example", "mirror_host": "", "publisher": "p", "revision": "",
          "artifacts": [{"file_name": "a", "size": 3, "sha256": ")" + digest + R"("}]})"},
      {"a file name leaving the folder", R"({"hub_host": "", "mirror_host": "", "publisher": "", "revision": "",
          "artifacts": [{"file_name": "../a", "size": 3, "sha256": ""}]})"},
      {"an absolute file name", R"({"hub_host": "", "mirror_host": "", "publisher": "", "revision": "",
          "artifacts": [{"file_name": "/a", "size": 3, "sha256": ""}]})"},
      {"a hub without repository", R"({"hub_host": "h.example", "mirror_host": "", "publisher": "p", "revision": ")" +
          revision + R"(", "artifacts": [{"file_name": "a", "size": 3, "sha256": ")" + digest + R"("}]})"},
      {"a prepared file without a step", R"({"hub_host": "", "mirror_host": "", "publisher": "", "revision": "",
          "artifacts": [{"file_name": "a", "size": 3, "sha256": ")" + digest + R"(", "prepared": true}]})"},
      {"an unknown step", R"({"hub_host": "", "mirror_host": "", "publisher": "", "revision": "", "prepare": "x",
          "artifacts": [{"file_name": "a", "size": 3, "sha256": ")" + digest + R"(", "prepared": true}]})"},
      {"a negative size", R"({"hub_host": "", "mirror_host": "", "publisher": "", "revision": "",
          "artifacts": [{"file_name": "a", "size": -3, "sha256": ""}]})"},
  };
  // Only the refusal is checked, not its wording; the row's name identifies the table that was
  // wrongly accepted.
  for (const auto& [name, text] : broken) EXPECT_FALSE(parse_artifact_table(text).has_value()) << name;
}

TEST(ModelStoreFolders, ValidityOfModelFolders) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"tokenizer, config, onnx at the top", {"tokenizer.json", "config.json", "model.onnx"}, true},
      {"int8 model in its folder", {"tokenizer.json", "config.json", "int8/model_int8.onnx"}, true},
      {"an .onnx file the engine does not look for", {"tokenizer.json", "config.json", "weights.onnx"}, false},
      {"span-labelling config with a token model name only", {"tokenizer.json", "gliner_config.json", "model_int8.onnx"}, false},
      {"span-labelling config", {"tokenizer.json", "gliner_config.json", "onnx/model.onnx"}, true},
      {"onnx only below a sub-folder of onnx", {"tokenizer.json", "gliner_config.json", "onnx/sub/model.onnx"}, false},
      {"onnx in another sub-folder", {"tokenizer.json", "config.json", "int8/model.onnx"}, false},
      {"upper-case extension", {"tokenizer.json", "config.json", "MODEL.ONNX"}, false},
      {"a file named only .onnx", {"tokenizer.json", "config.json", ".onnx"}, false},
      {"a folder named x.onnx", {"tokenizer.json", "config.json", "x.onnx/"}, false},
      {"no tokenizer", {"config.json", "model.onnx"}, false},
      {"no config", {"tokenizer.json", "model.onnx"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The files hold a single "x", so a row can be valid only because the check looks at names and
    // file types and does not open the model.
    make_files(dir.path(), c.files);
    EXPECT_EQ(is_valid_any_model_dir(dir.path()), c.valid);
  }
  // A folder that does not exist gives false, not an exception.
  EXPECT_FALSE(has_onnx_file("/nonexistent/folder"));
}

TEST(ModelStoreFolders, Resolution) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& models)> build;
    // The folder and the id are separate results: a folder bearing the default model's name can
    // still be reported with the custom id. An empty value means that no model may be found.
    std::optional<std::pair<std::string, std::string>> want;  // (folder name, id)
  };
  // The complete default model wins over "zzz", which is usable too. With its weights cut to 1,000
  // bytes it no longer passes as the default, but the scan accepts the same folder for its
  // tokenizer, config and model.onnx, so it comes back under the custom id. The legacy folder gets
  // the custom id for the same reason: the scan reaches it first.
  const std::vector<Case> cases = {
      {"no models folder", [](const fs::path&) {}, std::nullopt},
      {"complete default model",
       [](const fs::path& m) {
         make_default_model(m / kDefaultModelId);
         make_files(m / "zzz", {"tokenizer.json", "config.json", "model.onnx"});
       },
       std::pair{std::string(kDefaultModelId), std::string(kDefaultModelId)}},
      {"default model with a truncated file falls to the folder scan",
       [](const fs::path& m) {
         make_default_model(m / kDefaultModelId);
         fs::resize_file(m / kDefaultModelId / "hub" / "model.safetensors", 1000);
       },
       std::pair{std::string(kDefaultModelId), std::string(kCustomModelId)}},
      {"imported folder", [](const fs::path& m) { make_files(m / "my-model", {"tokenizer.json", "config.json", "model.onnx"}); },
       std::pair{std::string("my-model"), std::string(kCustomModelId)}},
      {"legacy model is found by the scan first",
       [](const fs::path& m) {
         make_files(m / kLegacyModelId,
                    {"config.json", "tokenizer.json", "onnx/model_q4.onnx", "onnx/model_q4.onnx_data"});
       },
       std::pair{std::string(kLegacyModelId), std::string(kCustomModelId)}},
      {"unusable folders only", [](const fs::path& m) { make_files(m / "junk", {"readme.txt"}); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    // The builder receives the path of "models" without the folder being made, so the first row
    // really runs without one.
    c.build(data.path() / "models");
    auto found = resolve_model_dir_with_id(data.path());
    if (!c.want) {
      EXPECT_FALSE(found.has_value());
      // Skips the checks below, which dereference the expected pair.
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->dir, data.path() / "models" / c.want->first);
    EXPECT_EQ(found->id, c.want->second);
  }
}

TEST(ModelStoreFolders, LegacyAndDefaultCompleteness) {
  TempDir data;
  const fs::path legacy = data.path() / "models" / kLegacyModelId;
  make_files(legacy, {"config.json", "tokenizer.json", "onnx/model_q4.onnx", "onnx/model_q4.onnx_data"});
  // One-byte files are enough here, so this check goes by presence. The general completeness check
  // on the next line still rejects the folder, as it does not hold the default model's files.
  EXPECT_TRUE(is_legacy_q4_complete(legacy));
  EXPECT_FALSE(is_model_complete(legacy));
  // The default model's folder was not created in this test, so the path is computed and not
  // looked up.
  EXPECT_EQ(installed_model_dir(data.path()), data.path() / "models" / kDefaultModelId);
  // The same holds for candidates: "x" does not exist, yet its path is returned, and callers have
  // to test it themselves.
  EXPECT_EQ(model_candidate_dirs("x", data.path()), std::vector<fs::path>{data.path() / "models" / "x"});
}

TEST(ModelStoreDigest, Sha256OfAFileAndItsErrors) {
  TempDir dir;
  write_file(dir.path() / "abc", "abc");
  // The published SHA-256 value for "abc"; together with the one for empty input it ties the
  // function to the standard instead of to its own output.
  EXPECT_EQ(sha256_file(dir.path() / "abc").value(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // An empty file is valid input with a digest of its own, not an error.
  write_file(dir.path() / "empty", "");
  EXPECT_EQ(sha256_file(dir.path() / "empty").value(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const fs::path missing = dir.path() / "missing";
  // The text names the path and then the system's reason, so a caller can show it unchanged.
  EXPECT_EQ(sha256_file(missing).error(), "Failed to read " + missing.string() + ": No such file or directory");
  EXPECT_EQ(sha256_file(dir.path()).error(), "Failed to read " + dir.path().string() + ": Is a directory");
  // A FIFO under a model file's name is refused instead of waited on.
  const fs::path fifo = dir.path() / "model_int8.onnx";
  // Nobody opens the other end, so an ordinary blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(sha256_file(fifo).error(), "Failed to read " + fifo.string() + ": not a regular file");
}

// A small stand-in for the default model and a table that vouches for it.
std::vector<ModelArtifact> fake_default_model(const fs::path& folder) {
  std::vector<ModelArtifact> table;
  for (const char* name : {"config.json", "tokenizer.json", "model_int8.onnx"}) {
    // The name is part of the body, so the three files have different digests and a mix-up between
    // them would be noticed.
    const std::string body = std::string("contents of ") + name;
    write_file(folder / name, body);
    // The braces fill the fields by position, so a field added to or moved within ModelArtifact
    // has to be followed here.
    table.push_back({name, {}, sha256_file(folder / name).value(), body.size(), {}, false});
  }
  return table;
}

// The third argument asks for the digest check and the fourth supplies the table to check against.
// The steps go from a folder the check does not concern, through a refused default model, to the
// two ways in which that same altered folder is accepted.
TEST(ModelStoreImport, ChecksOnlyTheDefaultModelAndCopiesUnderItsName) {
  TempDir src;
  TempDir root;
  // Any other model folder is copied without a digest check.
  make_files(src.path() / "my-model", {"tokenizer.json", "config.json", "model.onnx", "onnx/extra.onnx"});
  auto copied = import_local_model_folder_to(src.path() / "my-model", root.path() / "models", true);
  ASSERT_TRUE(copied.has_value()) << copied.error();
  // The copy takes the name of the selected folder, below the given root.
  EXPECT_EQ(*copied, root.path() / "models" / "my-model");
  // Sub-folders come along, including files that the engine does not need.
  EXPECT_TRUE(fs::exists(*copied / "onnx" / "extra.onnx"));
  auto resolved = resolve_model_dir_with_id(root.path());
  ASSERT_TRUE(resolved.has_value());
  // Copying a folder into the store is enough to make it resolvable; there is no separate
  // registration.
  EXPECT_EQ(resolved->id, kCustomModelId);

  // The default model with one altered file fails with that file's mismatch.
  const fs::path nym = src.path() / "nym";
  const std::vector<ModelArtifact> table = fake_default_model(nym);
  // Shortens the file from 26 bytes to 7, yet the error expected below still speaks of the digest
  // and not of the size.
  write_file(nym / "tokenizer.json", "altered");
  const std::string altered = sha256_file(nym / "tokenizer.json").value();
  auto refused = import_local_model_folder_to(nym, root.path() / "models", true, table);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "SHA-256 mismatch for tokenizer.json: expected " + table[1].sha256 + ", got " + altered);
  // The check runs ahead of the copy, so a refused import leaves no folder that a later scan could
  // pick up.
  EXPECT_FALSE(fs::exists(root.path() / "models" / "nym"));
  // Without the check it is copied.
  EXPECT_TRUE(import_local_model_folder_to(nym, root.path() / "models", false, table).has_value());
  // A table without digests cannot vouch for it: checked like any folder.
  std::vector<ModelArtifact> undigested = table;
  for (ModelArtifact& a : undigested) a.sha256.clear();
  // A second root keeps this import apart from the copy just made under "models".
  EXPECT_TRUE(import_local_model_folder_to(nym, root.path() / "models2", true, undigested).has_value());
}

TEST(ModelStoreImport, AFolderNameThatIsNotUtf8TakesTheDefaultName) {
  TempDir dir;
  // The escape ends at "l", which is no hex digit, so the name contains the single byte E9. In
  // UTF-8 that byte opens a three-byte sequence, and "l" cannot continue it.
  const fs::path odd = dir.path() / "mod\xE9le";
  make_files(odd, {"tokenizer.json", "config.json", "model.onnx"});
  auto copied = import_local_model_folder_to(odd, dir.path() / "models", true);
  ASSERT_TRUE(copied.has_value()) << copied.error();
  // The folder is still imported; only its name is replaced, because the original one cannot be
  // kept as text.
  EXPECT_EQ(*copied, dir.path() / "models" / kDefaultModelId);
  EXPECT_TRUE(fs::exists(*copied / "model.onnx"));
}

TEST(ModelStoreImport, Refusals) {
  TempDir dir;
  const fs::path models = dir.path() / "models";
  make_files(models / "in-store", {"tokenizer.json", "config.json", "model.onnx"});
  make_files(dir.path() / "outer", {"tokenizer.json", "config.json", "model.onnx"});
  write_file(dir.path() / "file.onnx", "x");
  make_files(dir.path() / "empty", {});
  // Read before the loop, so that the comparison at the end shows whether importing a folder onto
  // itself damaged it.
  const std::string before = read_file(models / "in-store" / "model.onnx");

  struct Case {
    const char* name;
    fs::path selected;
    // The store the folder would be copied into. It varies by row, because one refusal depends on
    // the store lying inside the selected folder.
    fs::path root;
    std::string error;
  };
  // Appending an empty path adds a trailing slash, so the folder is the same while the path
  // differs and its last component is empty; a plain comparison of paths would miss it. In the
  // last row the copy would land in outer/models/outer, inside the folder being copied, and would
  // go on to copy its own output.
  const std::vector<Case> cases = {
      {"a file", dir.path() / "file.onnx", models, "Selected path is not a directory"},
      {"a missing path", dir.path() / "missing", models, "Selected path is not a directory"},
      {"no model files", dir.path() / "empty", models,
       "Folder must contain tokenizer.json, config.json (or gliner_config.json), and a model file the engine loads "
       "(model.onnx, onnx/model.onnx, model_int8.onnx, model_q4.onnx, model_fp16.onnx, model_q8w.onnx)"},
      {"onto itself", models / "in-store", models, "Selected folder is already in the model store"},
      {"onto itself through a trailing slash", models / "in-store" / "", models,
       "Selected folder is already in the model store"},
      {"into itself", dir.path() / "outer", dir.path() / "outer" / "models",
       "Selected folder contains the model store; pick the model folder itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = import_local_model_folder_to(c.selected, c.root, true);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
  }
  EXPECT_EQ(read_file(models / "in-store" / "model.onnx"), before);
  // The refusal comes before the store's folder is created, so the selected folder stays as it
  // was.
  EXPECT_FALSE(fs::exists(dir.path() / "outer" / "models"));
}

// Builds a model folder with links of several kinds: to directories, to files within it, and to
// files outside it by relative and absolute paths. Links that do not qualify are skipped without
// an error, so the import as a whole succeeds.
TEST(ModelStoreImport, LinksAreFollowedOnlyToFilesInsideTheFolder) {
  TempDir dir;
  const fs::path src = dir.path() / "linked";
  make_files(src, {"tokenizer.json", "config.json", "model.onnx"});
  make_files(dir.path() / "elsewhere", {"secret.txt"});
  write_file(src / "sub" / "real-config.json", "{}");
  fs::create_directory_symlink(dir.path() / "elsewhere", src / "outside");
  // This target lies inside the folder and is skipped all the same: following a directory link
  // back to its parent would recurse without end.
  fs::create_directory_symlink(src, src / "loop");
  // A relative target counts from the folder that holds the link, so this one stays inside. The
  // link in "sub" needs one more ".." than notes.txt to reach the same outside file.
  fs::create_symlink("sub/real-config.json", src / "linked-file.json");
  fs::create_symlink("../elsewhere/secret.txt", src / "notes.txt");
  fs::create_symlink("../../elsewhere/secret.txt", src / "sub" / "deeper-notes.txt");
  fs::create_symlink(dir.path() / "elsewhere" / "secret.txt", src / "absolute-notes.txt");
  // A neighbour whose name starts like the folder's is still outside it.
  write_file(dir.path() / "linked-other" / "x.txt", "neighbour");
  // Compared as plain text, ".../linked-other" begins with ".../linked" and would pass as inside,
  // so the comparison has to respect path components.
  fs::create_symlink("../linked-other/x.txt", src / "neighbour.txt");

  auto copied = import_local_model_folder_to(src, dir.path() / "models", true);
  ASSERT_TRUE(copied.has_value()) << copied.error();
  EXPECT_FALSE(fs::exists(*copied / "outside"));
  EXPECT_FALSE(fs::exists(*copied / "loop"));
  for (const char* skipped : {"notes.txt", "sub/deeper-notes.txt", "absolute-notes.txt", "neighbour.txt"}) {
    EXPECT_FALSE(fs::exists(*copied / skipped)) << skipped;
  }
  // A link to a file inside the folder is copied as the file it names.
  EXPECT_FALSE(fs::is_symlink(*copied / "linked-file.json"));
  // "{}" was written only to sub/real-config.json, so finding it here shows that the content was
  // copied through the link.
  EXPECT_EQ(read_file(*copied / "linked-file.json"), "{}");
  EXPECT_EQ(read_file(*copied / "sub" / "real-config.json"), "{}");
}

TEST(ModelStoreJson, ProgressEventKeyOrder) {
  const ModelDownloadProgress p{12'395'724, 388'096'851, "model_int8.onnx", "downloading"};
  // Compared as text because the key order is part of the expectation; comparing parsed objects
  // could hide a change of order.
  EXPECT_EQ(quorvel::dump_json(model_download_progress_json(p)),
            R"({"downloadedBytes":12395724,"totalBytes":388096851,"fileName":"model_int8.onnx","stage":"downloading"})");
}

}  // namespace
