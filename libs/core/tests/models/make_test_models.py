"""Makes the small ONNX models the neural-pass tests load.

    make_test_models.py TOKENIZER_JSON OUT_DIR

Every model answers from a fixed table indexed by token id, so a test knows
which labels the engine must report for which words of the tokenizer
fixture. Folders made under OUT_DIR:

  token/               token classifier: logits [1, n, 9] from the input ids
  token-wrong-shape/   same, but the output has lost its label dimension
  token-int64-output/  same logits cast to 64-bit integers
  token-wrong-inputs/  inputs named "ids" and "mask"
  span/                span labeller: checks the prompt layout; span scores
                       from the first token of each numbered word
"""
import json
import os
import shutil
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

TOKEN_LABELS = ["O", "B-GIVEN_NAME", "I-GIVEN_NAME", "B-SURNAME", "I-SURNAME", "B-CITY", "I-CITY",
                "B-DATE_OF_BIRTH", "I-DATE_OF_BIRTH"]
SPAN_LABELS = ["person", "organization", "location", "address", "phone number", "email",
               "date of birth", "medical record number", "bank account number"]

# Token class of each word of the fixture vocabulary; every other id is "O".
TOKEN_WORDS = {"Jean": 1, "Marie": 1, "Pierre": 1, "Dupont": 3, "Martin": 3, "Bruxelles": 5,
               "03": 7, "05": 8, "/": 8, "1990": 8}
# Span label (index into SPAN_LABELS) of each word; every other id scores low.
SPAN_WORDS = {"Jean": 0, "Dupont": 0, "Marie": 0, "Martin": 0, "Clinique": 1, "Acme": 1, "Bruxelles": 2,
              "12": 6, "1980": 6}
SPAN_COLUMNS = 16  # the model serves prompts of up to this many labels


def save(graph, folder, files):
    os.makedirs(folder, exist_ok=True)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)], producer_name="quorvel-tests")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, "model.onnx"))
    for name, content in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(content)


def token_table(vocab):
    table = np.zeros((len(vocab), len(TOKEN_LABELS)), dtype=np.float32)
    table[:, 0] = 6.0
    for word, label in TOKEN_WORDS.items():
        table[vocab[word], 0] = 0.0
        table[vocab[word], label] = 6.0
    return table


def token_model(vocab, folder, variant, tokenizer_json):
    ids_name, mask_name = ("ids", "mask") if variant == "wrong-inputs" else ("input_ids", "attention_mask")
    nodes = [
        helper.make_node("Gather", ["table", ids_name], ["raw"], axis=0),
        helper.make_node("Cast", [mask_name], ["mask_f"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["mask_f", "last_axis"], ["mask_3d"]),
        helper.make_node("Mul", ["raw", "mask_3d"], ["scores"]),
    ]
    out_type, out_shape = TensorProto.FLOAT, ["batch", "seq", len(TOKEN_LABELS)]
    if variant == "wrong-shape":
        nodes.append(helper.make_node("ReduceSum", ["scores", "last_axis"], ["logits"], keepdims=0))
        out_shape = ["batch", "seq"]
    elif variant == "int64-output":
        nodes.append(helper.make_node("Cast", ["scores"], ["logits"], to=TensorProto.INT64))
        out_type = TensorProto.INT64
    else:
        nodes.append(helper.make_node("Identity", ["scores"], ["logits"]))
    graph = helper.make_graph(
        nodes, "token_classifier",
        [helper.make_tensor_value_info(ids_name, TensorProto.INT64, ["batch", "seq"]),
         helper.make_tensor_value_info(mask_name, TensorProto.INT64, ["batch", "seq"])],
        [helper.make_tensor_value_info("logits", out_type, out_shape)],
        [numpy_helper.from_array(token_table(vocab), "table"),
         numpy_helper.from_array(np.array([-1], dtype=np.int64), "last_axis")])
    config = {"model_type": "test", "id2label": {str(i): l for i, l in enumerate(TOKEN_LABELS)}}
    save(graph, folder, {"config.json": json.dumps(config, indent=1) + "\n", "tokenizer.json": tokenizer_json})


def span_model(vocab, folder, tokenizer_json):
    table = np.full((len(vocab), SPAN_COLUMNS), -8.0, dtype=np.float32)
    for word, label in SPAN_WORDS.items():
        table[vocab[word], label] = 4.0

    def const(name, value, dtype=np.int64):
        return numpy_helper.from_array(np.array(value, dtype=dtype), name)

    n = helper.make_node
    nodes = [
        # n words, numbered 1..n
        n("Reshape", ["text_lengths", "scalar_shape"], ["n"]),
        n("Add", ["n", "one"], ["n_plus_one"]),
        n("Range", ["one", "n_plus_one", "one"], ["word_numbers"]),
        # first token id of each word: sum over positions where words_mask == k
        n("Unsqueeze", ["words_mask", "last_axis"], ["wm_3d"]),
        n("Equal", ["wm_3d", "word_numbers"], ["is_word_start"]),
        n("Cast", ["is_word_start"], ["is_word_start_f"], to=TensorProto.FLOAT),
        n("Cast", ["input_ids"], ["ids_f"], to=TensorProto.FLOAT),
        n("Unsqueeze", ["ids_f", "last_axis"], ["ids_3d"]),
        n("Mul", ["is_word_start_f", "ids_3d"], ["picked"]),
        n("ReduceSum", ["picked", "axis_1"], ["word_ids_f"], keepdims=0),
        n("Cast", ["word_ids_f"], ["word_ids_raw"], to=TensorProto.INT64),
        n("Min", ["word_ids_raw", "vocab_last"], ["word_ids"]),
        # labels in the prompt: one column each
        n("Equal", ["input_ids", "label_marker"], ["is_label"]),
        n("Cast", ["is_label"], ["is_label_i"], to=TensorProto.INT64),
        n("ReduceSum", ["is_label_i", "no_axes"], ["label_count_1"], keepdims=0),
        n("Reshape", ["label_count_1", "one_shape"], ["label_count"]),
        n("Gather", ["table", "word_ids"], ["word_scores_all"], axis=0),
        n("Slice", ["word_scores_all", "zero_1", "label_count", "last_axis"], ["word_scores"]),
        # span (a, b): the mean of the scores of its first and last word
        n("Split", ["span_idx", "split_two"], ["span_a", "span_b"], axis=2),
        n("Squeeze", ["span_a", "split_axis"], ["a"]),
        n("Squeeze", ["span_b", "split_axis"], ["b"]),
        n("Squeeze", ["word_scores", "zero_1"], ["word_scores_2d"]),
        n("Gather", ["word_scores_2d", "a"], ["score_a"], axis=0),
        n("Gather", ["word_scores_2d", "b"], ["score_b"], axis=0),
        n("Add", ["score_a", "score_b"], ["score_ab"]),
        n("Mul", ["score_ab", "half"], ["span_scores"]),
        # masked rows and a wrong prompt layout score nothing
        n("Unsqueeze", ["span_mask", "last_axis"], ["mask_3d"]),
        n("Gather", ["input_ids", "zero"], ["first_row"], axis=1),
        n("Equal", ["first_row", "one"], ["starts_ok"]),
        n("Gather", ["input_ids", "minus_one"], ["last_row"], axis=1),
        n("Equal", ["last_row", "two"], ["ends_ok"]),
        n("Equal", ["input_ids", "text_marker"], ["is_sep"]),
        n("Cast", ["is_sep"], ["is_sep_i"], to=TensorProto.INT64),
        n("ReduceSum", ["is_sep_i", "no_axes"], ["sep_count"], keepdims=0),
        n("Equal", ["sep_count", "one"], ["sep_ok"]),
        n("ReduceSum", ["attention_mask", "no_axes"], ["mask_sum"], keepdims=0),
        n("Shape", ["input_ids"], ["ids_shape"]),
        n("Gather", ["ids_shape", "one"], ["prompt_length"], axis=0),
        n("Equal", ["mask_sum", "prompt_length"], ["mask_ok"]),
        n("And", ["starts_ok", "ends_ok"], ["ok_1"]),
        n("And", ["ok_1", "sep_ok"], ["ok_2"]),
        n("And", ["ok_2", "mask_ok"], ["ok_3"]),
        n("Reshape", ["ok_3", "one_shape"], ["layout_ok"]),
        n("And", ["mask_3d", "layout_ok"], ["keep"]),
        n("Where", ["keep", "span_scores", "floor_score"], ["kept_scores"]),
        n("Shape", ["kept_scores"], ["columns"], start=-1),
        n("Concat", ["out_head", "columns"], ["out_shape"], axis=0),
        n("Reshape", ["kept_scores", "out_shape"], ["logits"]),
    ]
    inits = [
        numpy_helper.from_array(table, "table"),
        const("scalar_shape", np.zeros((0,), dtype=np.int64)),
        const("one", 1), const("two", 2), const("zero", 0), const("minus_one", -1),
        const("last_axis", [-1]), const("axis_1", [1]), const("no_axes", np.zeros((0,), dtype=np.int64)),
        const("zero_1", [0]), const("one_shape", [1]), const("split_two", [1, 1]), const("split_axis", [2]),
        const("vocab_last", len(vocab) - 1), const("label_marker", 250103), const("text_marker", 250104),
        const("half", 0.5, np.float32), const("floor_score", -30.0, np.float32),
        const("out_head", [1, -1, 12]),
    ]
    graph = helper.make_graph(
        nodes, "span_labeller",
        [helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "seq"]),
         helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, "seq"]),
         helper.make_tensor_value_info("words_mask", TensorProto.INT64, [1, "seq"]),
         helper.make_tensor_value_info("text_lengths", TensorProto.INT64, [1, 1]),
         helper.make_tensor_value_info("span_idx", TensorProto.INT64, [1, "spans", 2]),
         helper.make_tensor_value_info("span_mask", TensorProto.BOOL, [1, "spans"])],
        [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, "words", 12, "labels"])],
        inits)
    save(graph, folder, {"gliner_config.json": json.dumps({"max_width": 12}) + "\n",
                         "tokenizer.json": tokenizer_json})


def main():
    tokenizer_path, out_dir = sys.argv[1], sys.argv[2]
    with open(tokenizer_path, encoding="utf-8") as f:
        tokenizer_json = f.read()
    vocab = json.loads(tokenizer_json)["model"]["vocab"]
    if os.path.isdir(out_dir):
        shutil.rmtree(out_dir)
    token_model(vocab, os.path.join(out_dir, "token"), "ok", tokenizer_json)
    for variant in ("wrong-shape", "int64-output", "wrong-inputs"):
        token_model(vocab, os.path.join(out_dir, "token-" + variant), variant, tokenizer_json)
    span_model(vocab, os.path.join(out_dir, "span"), tokenizer_json)
    with open(os.path.join(out_dir, "stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
