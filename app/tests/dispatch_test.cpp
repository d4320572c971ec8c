// The command handler: which names it takes, how arguments are read and
// what an exception inside a command's work becomes.
#include "command_fixture.hpp"

#include "commands/args.hpp"

#include <quorvel/app/command_args.hpp>
#include <quorvel/app/command_table.hpp>

#include <set>
#include <stdexcept>

namespace quorvel::app::testing {
namespace {

using DispatchTest = CommandTest;

// Names must match exactly: one cut short, in another case, with a trailing blank or extra letters
// is refused, and so is the empty name.
TEST_F(DispatchTest, NamesOutsideTheTableAreNotHandled) {
  for (std::string_view name : {"toggle_sp", "Scrub_Text", "SCRUB_TEXT", "list_pack", "scrub_text ",
                                "export_restored_document_xx", "pick_and_import_model_folderX", ""}) {
    bool called = false;
    EXPECT_FALSE(runtime().handle(name, "{}", [&](CommandResult) { called = true; })) << name;
    // The callback must stay unused as well, since call() in the fixture returns without waiting
    // when a name is not handled.
    EXPECT_FALSE(called);
  }
  EXPECT_EQ(command_not_found_text("toggle_sp"), "Command toggle_sp not found");
}

// A command reads only what its table row declares, as the row declares it:
// anything else is a fault of the command's code, not an argument error.
TEST(ArgReader, ReadsOnlyTheArgumentsItsTableRowDeclares) {
  static constexpr FieldSpec kRecord[] = {{"a", true}};
  // One argument of each sort: required, optional, and required with a record. The JSON below
  // leaves out "maybe" and adds "other", which no row declares.
  static constexpr ArgumentRow kArgs[] = {{"given", true}, {"maybe", false}, {"req", true, "SomeRequest", kRecord}};
  const CommandRow row{"some_command", false, kArgs};
  CommandArgs args;
  args.value = Json::parse(R"({"given":"x","req":{"a":1},"other":2})");
  const commands::ArgReader reader(row, args);
  EXPECT_EQ(reader.string("given").value(), "x");
  // Declared optional and absent from the JSON, so the answer is a null pointer and not an
  // exception.
  EXPECT_EQ(reader.optional("maybe"), nullptr);
  EXPECT_TRUE(reader.record("req", *reader.required("req")));
  // The key is present in the JSON and still throws: the row decides what may be read, not the
  // input.
  EXPECT_THROW((void)reader.optional("other"), std::logic_error) << "undeclared";
  EXPECT_THROW((void)reader.optional("given"), std::logic_error) << "declared required, read as optional";
  EXPECT_THROW((void)reader.required("maybe"), std::logic_error) << "declared optional, read as required";
  EXPECT_THROW((void)reader.record("given", reader.optional("req")), std::logic_error) << "no record declared";
}

TEST(CommandTable, EveryNameOnceAndEveryRecordWithItsFields) {
  std::set<std::string_view> names;
  for (const CommandRow& command : command_table()) {
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
    // Starts empty for each command, because a key such as "req" may recur across commands but not
    // within one.
    std::set<std::string_view> keys;
    for (const ArgumentRow& arg : command.args) {
      EXPECT_TRUE(keys.insert(arg.key).second) << command.name << " " << arg.key;
      // A record name and its field list go together: either both are empty or both are set.
      EXPECT_EQ(arg.record.empty(), arg.fields.empty()) << command.name << " " << arg.key;
    }
  }
  // The count is fixed on purpose of the comparison, so adding or removing a table row means
  // changing it here too.
  EXPECT_EQ(names.size(), 27u);
}

TEST_F(DispatchTest, ScrubTextArgumentErrors) {
  struct Case {
    const char* args;
    const char* error;
  };
  // A record may be an object or an array read by position. The array must have one element per
  // field, so a single element gives "invalid length 1" against the three expected. A repeated key
  // is an error even when both values are valid strings.
  const Case cases[] = {
      {"{}", "invalid args `req` for command `scrub_text`: command scrub_text missing required key req"},
      {R"({"req":["only the text"]})",
       "invalid args `req` for command `scrub_text`: invalid length 1, expected struct ScrubTextRequest with 3 elements"},
      {R"({"req":{"text":"a","text":"b"}})", "invalid args `req` for command `scrub_text`: duplicate field `text`"},
      {R"({"req":{"anchorDateIso":"2024-01-01"}})", "invalid args `req` for command `scrub_text`: missing field `text`"},
      {R"({"req":{"text":5}})",
       "invalid args `req` for command `scrub_text`: invalid type: integer `5`, expected a string"},
      {R"({"req":"Jan Peeters"})",
       "invalid args `req` for command `scrub_text`: invalid type: string, expected struct ScrubTextRequest"},
      {R"({"req":null})", "invalid args `req` for command `scrub_text`: invalid type: null, expected struct ScrubTextRequest"},
      {R"({"req":{"text":"a","languageHint":7}})",
       "invalid args `req` for command `scrub_text`: invalid type: integer `7`, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(error("scrub_text", c.args), c.error) << c.args;
}

// Each record field is read by its key, in the record's order: the first
// field that is off is the one described, in either record form.
TEST_F(DispatchTest, RecordFieldErrors) {
  struct Case {
    const char* command;
    const char* args;
    const char* description;  // after "invalid args `req` for command `{command}`: "
  };
  // Several rows hold two faults to pin the order. In the first, startUtf16 is -1 and endUtf16 is
  // a string, and -1 is reported. In {"languageHint":1,"path":5} the 5 is reported although it
  // comes second in the text, since path precedes languageHint in the record. Likewise 1.5 for
  // autoClearMinutes is reported before the 0 for autoDetectPack.
  const Case cases[] = {
      {"add_manual_span", R"({"req":{"startUtf16":-1,"endUtf16":"3"}})", "invalid value: integer `-1`, expected u64"},
      {"add_manual_span", R"({"req":{"endUtf16":"3","startUtf16":0}})", "invalid type: string, expected u64"},
      {"add_manual_span", R"({"req":[0,3,"NOPE",1]})", "unknown variant `NOPE`, expected one of "},
      {"add_manual_span", R"({"req":{"startUtf16":0,"endUtf16":3,"applyToMatches":1}})",
       "invalid type: integer `1`, expected a boolean"},
      {"scrub_pdf", R"({"req":{"languageHint":1,"path":5}})", "invalid type: integer `5`, expected a string"},
      {"scrub_pdf", R"({"req":["/nowhere.pdf",false]})", "invalid type: boolean `false`, expected a string"},
      {"scrub_clipboard", R"({"req":{"languageHint":[]}})", "invalid type: sequence, expected a string"},
      {"scrub_text", R"({"req":{"text":"a","anchorDateIso":{}}})", "invalid type: map, expected a string"},
      {"update_settings", R"({"req":{"autoDetectPack":0,"autoClearMinutes":1.5}})",
       "invalid type: floating point `1.5`, expected u64"},
      {"update_settings", R"({"req":{"hotkey":5}})", "invalid type: integer `5`, expected a string"},
      {"update_settings", R"({"req":{"clinicalDateMode":"x"}})",
       "unknown variant `x`, expected `month_year` or `relative`"},
      {"update_settings", R"({"req":{"visiblePacks":["general",1]}})", "invalid type: integer `1`, expected a string"},
      {"update_settings", R"({"req":{"visiblePacks":["general",true]}})",
       "invalid type: boolean `true`, expected a string"},
      {"update_settings", R"({"req":{"modeToggleVisibility":"never"}})",
       "unknown variant `never`, expected one of `hide`, `auto`, `always`"},
  };
  for (const Case& c : cases) {
    const std::string got = error(c.command, c.args);
    const std::string want = "invalid args `req` for command `" + std::string(c.command) + "`: " + c.description;
    // Compared as a prefix because the "NOPE" row stops before the list of accepted variants; the
    // full text is printed on failure.
    EXPECT_TRUE(got.starts_with(want)) << c.args << "\n  got: " << got;
  }
}

TEST(RecordFields, ReadByKeyWithTheFieldsPath) {
  // A cut-down record for the real command name: endUtf16 is left out so that reading it below
  // counts as undeclared.
  static constexpr FieldSpec kFields[] = {{"startUtf16", true}, {"kind", false}};
  static constexpr ArgumentRow kArgs[] = {{"req", true, "AddManualSpanRequest", kFields}};
  const CommandRow row{"add_manual_span", false, kArgs};
  auto parsed = parse_json_tracking_duplicates(R"({"args":{"req":{"kind":null,"startUtf16":"x"}}})");
  ASSERT_TRUE(parsed);
  const CommandArgs given = args_below(*parsed, "args");
  const commands::ArgReader args(row, given);
  auto fields = args.record("req", *args.required("req"));
  ASSERT_TRUE(fields);
  // An explicit null in an optional field is accepted and compares equal to nullptr.
  EXPECT_EQ((*fields)["kind"], nullptr);
  auto start = fields->as("startUtf16", commands::json_to_u64);
  ASSERT_FALSE(start);
  // The path starts at "req" because args_below has already stripped "args" from it.
  EXPECT_EQ(start.error().path.str(), "req.startUtf16");
  // The message names only the argument, `req`; the field itself shows in the path checked above.
  EXPECT_EQ(args.error(start.error()),
            "invalid args `req` for command `add_manual_span`: invalid type: string, expected u64");
  // A field missing from the declaration throws, unlike the bad value above, which comes back as
  // an error to report.
  EXPECT_THROW((void)(*fields)["endUtf16"], std::logic_error) << "not a field of the record";
}

TEST_F(DispatchTest, ScrubTextAcceptsBothRecordFormsAndIgnoresUnknownKeys) {
  const Json as_object = ok("scrub_text", R"({"req":{"text":"Mail jan@example.be","unknownKey":1}})");
  // The array form has to fill all three places, so null stands for each optional field that is
  // not given.
  const Json as_array = ok("scrub_text", R"({"req":["Mail jan@example.be",null,null]})");
  EXPECT_EQ(as_object["cleanText"], as_array["cleanText"]);
  // The vault variant must produce the same clean text for the same input.
  EXPECT_EQ(ok("scrub_with_vault", R"({"req":{"text":"Mail jan@example.be"}})")["cleanText"], as_object["cleanText"]);
}

TEST_F(DispatchTest, TopLevelArgumentErrors) {
  EXPECT_EQ(error("toggle_span"), "invalid args `spanId` for command `toggle_span`: command toggle_span missing required key spanId");
  // The value is a string, as expected, and fails only when it is parsed as a UUID.
  EXPECT_EQ(error("toggle_span", R"({"spanId":"not-a-uuid"})"),
            "invalid args `spanId` for command `toggle_span`: UUID parsing failed: not a UUID");
  // 70000 is an integer but exceeds 65535, the largest u16, so the fault is "invalid value" and
  // not "invalid type".
  EXPECT_EQ(error("export_redacted_pdf", R"({"dpi":70000})"),
            "invalid args `dpi` for command `export_redacted_pdf`: invalid value: integer `70000`, expected u16");
  EXPECT_EQ(error("update_pack_selection", R"({"primaryPack":"general","autoMode":"yes"})"),
            "invalid args `autoMode` for command `update_pack_selection`: invalid type: string, expected a boolean");
}

TEST_F(DispatchTest, DuplicateKeysAreTrackedPerArgument) {
  auto parsed = parse_json_tracking_duplicates(R"({"args":{"req":{"text":"a","text":"b"}},"id":1})");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->duplicates.size(), 1u);
  // The path runs from the root of the parsed text, so it includes "args"; the "id" beside it
  // plays no part.
  EXPECT_EQ(parsed->duplicates[0], (KeyPath{"args", "req", "text"}));
  CommandArgs args = args_below(*parsed, "args");
  ASSERT_EQ(args.duplicates.size(), 1u);
  // The same duplicate, now told relative to the arguments: {"args","req","text"} has become
  // {"req","text"}.
  EXPECT_EQ(args.duplicates[0], (KeyPath{"req", "text"}));
  // Comes after args_below because it empties the source; the two results are then compared.
  CommandArgs taken = take_args_below(*parsed, "args");
  EXPECT_EQ(taken.value, args.value);
  EXPECT_EQ(taken.duplicates, args.duplicates);
  EXPECT_TRUE(parsed->value["args"].is_null()) << "moved out, not copied";
  // With "args" now null, a second take yields an empty object, so readers still find an object to
  // look keys up in.
  EXPECT_EQ(take_args_below(*parsed, "args").value, Json::object());

  // Inside an array the element is "[]", whichever index it has.
  auto in_list = parse_json_tracking_duplicates(R"({"args":{"spans":[{},{"a":1,"a":2}]}})");
  ASSERT_TRUE(in_list);
  ASSERT_EQ(in_list->duplicates.size(), 1u);
  // The repeated "a" sits in the second element, index 1, yet the path says "[]".
  EXPECT_EQ(in_list->duplicates[0], (KeyPath{"args", "spans", "[]", "a"}));

  std::string deep(600, '[');
  // The brackets are balanced, 600 opened and 600 closed, so the depth is what is refused and not
  // the syntax.
  EXPECT_EQ(parse_json_tracking_duplicates(deep + std::string(600, ']')).error(), "JSON nested too deeply");
}

// A text with half a surrogate pair, as JSON.stringify writes it, is
// scrubbed with U+FFFD in its place.
TEST_F(DispatchTest, LoneSurrogateEscapesAreReadAsReplacementCharacters) {
  auto parsed = parse_json_tracking_duplicates(R"({"args":{"req":{"text":"Mail jan@example.be \udc00"}}})");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(args_below(*parsed, "args").value["req"]["text"], "Mail jan@example.be \uFFFD");
  // Checks the same replacement through a whole command: originalText returns the text as it was
  // read, not as it was sent.
  EXPECT_EQ(ok("scrub_text", R"({"req":{"text":"Mail jan@example.be \udc00"}})")["originalText"],
            "Mail jan@example.be \uFFFD");
}

// A loader that throws stands for any exception inside a command's work:
// the command fails with the task-failure text and the engine lock it held
// stays poisoned for later scrubs.
TEST_F(DispatchTest, AnExceptionInAScrubBecomesItsErrorAndPoisonsTheLockItHeld) {
  // Has to be set before the first command, because the fixture hands engine_ to the state when it
  // builds it.
  engine_ = std::make_shared<EngineState>([](const std::filesystem::path&) -> EngineState::Loader::result_type {
    throw std::runtime_error("loader blew up");
  });
  for (const char* name : {"tokenizer.json", "config.json", "model.onnx"}) {
    // The contents do not matter, since the loader above throws without opening the folder.
    write_file(data_.path() / "models" / "my-model" / name, "x");
  }
  // ensure_loaded calls the loader with the slot lock held, so the exception passes through the
  // lock on its way out and poisons it.
  EXPECT_EQ(error("scrub_text", R"({"req":{"text":"hello"}})"), "task panicked with message \"loader blew up\"");
  // The second scrub fails at taking the lock and never reaches the loader, which is why the text
  // differs from the first.
  EXPECT_EQ(error("scrub_text", R"({"req":{"text":"hello"}})"), "engine lock poisoned");
}

}  // namespace
}  // namespace quorvel::app::testing
