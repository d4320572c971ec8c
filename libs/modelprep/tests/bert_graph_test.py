"""The model preparation's BERT graph against a numpy forward pass.

    bert_graph_test.py QUORVEL_MODELPREP QUORVEL_MODELPREP_LOGITS QUORVEL_TOKENIZE

Writes a tiny random BERT token classifier (and the same weights as a
DistilBERT) as a hub publishes one (config.json,
vocab.txt, tokenizer_config.json, model.safetensors; hidden 32, 2 layers, 4
heads, 9 labels), prepares it with quorvel-modelprep, runs the prepared
model.onnx through ONNX Runtime as the engine does, and compares its logits
with the same model computed in numpy (HF BertForTokenClassification:
embeddings + LayerNorm, post-norm layers with erf GELU, the mask as an
additive bias). Also checks the renamed labels, the tokenizer's ids against
the vocabulary, and that a second preparation writes the same bytes.
Prints "N passed, N failed".
"""
import hashlib
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np

HIDDEN, LAYERS, HEADS, INTER, POSITIONS, TYPES = 32, 2, 4, 64, 40, 2
LABELS = ["O", "B-MISC", "I-MISC", "B-PER", "I-PER", "B-ORG", "I-ORG", "B-LOC", "I-LOC"]
WORDS = ["the", "a", "of", "to", "in", "and", "is", "was", "he", "she", "Jean", "Dupont", "Marie", "Martin",
         "Bruxelles", "Acme", "hospital", "letter", "doctor", "father", "daughter", ".", ",", "!", "(", ")"]
PIECES = ["##s", "##ed", "##ing", "##el", "##on", "##t", "##e", "##a", "Lef", "##eb", "##vre", "Ver", "##meu", "##len"]


def vocabulary():
    specials = ["[PAD]"] + ["[unused%d]" % i for i in range(1, 10)] + ["[UNK]", "[CLS]", "[SEP]", "[MASK]"]
    letters = [chr(c) for c in range(ord("a"), ord("z") + 1)] + [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    letters += ["##" + chr(c) for c in range(ord("a"), ord("z") + 1)] + ["é", "##é", "ü", "##ü"]
    return specials + WORDS + PIECES + letters


def tensors(vocab_size, rng):
    def w(*shape, scale=0.2):
        return (rng.standard_normal(shape) * scale).astype(np.float32)

    t = {
        "bert.embeddings.word_embeddings.weight": w(vocab_size, HIDDEN),
        "bert.embeddings.position_embeddings.weight": w(POSITIONS, HIDDEN),
        "bert.embeddings.token_type_embeddings.weight": w(TYPES, HIDDEN),
        "bert.embeddings.LayerNorm.weight": (1 + w(HIDDEN, scale=0.1)),
        "bert.embeddings.LayerNorm.bias": w(HIDDEN, scale=0.1),
    }
    for layer in range(LAYERS):
        p = "bert.encoder.layer.%d." % layer
        for name in ("attention.self.query", "attention.self.key", "attention.self.value", "attention.output.dense"):
            t[p + name + ".weight"] = w(HIDDEN, HIDDEN)
            t[p + name + ".bias"] = w(HIDDEN, scale=0.1)
        t[p + "intermediate.dense.weight"] = w(INTER, HIDDEN)
        t[p + "intermediate.dense.bias"] = w(INTER, scale=0.1)
        t[p + "output.dense.weight"] = w(HIDDEN, INTER)
        t[p + "output.dense.bias"] = w(HIDDEN, scale=0.1)
        for norm in ("attention.output.LayerNorm", "output.LayerNorm"):
            t[p + norm + ".weight"] = 1 + w(HIDDEN, scale=0.1)
            t[p + norm + ".bias"] = w(HIDDEN, scale=0.1)
    t["bert.pooler.dense.weight"] = w(HIDDEN, HIDDEN)
    t["bert.pooler.dense.bias"] = w(HIDDEN)
    t["classifier.weight"] = w(len(LABELS), HIDDEN, scale=1.0)
    t["classifier.bias"] = w(len(LABELS), scale=0.5)
    return t


DISTIL_PARTS = [("attention.self.query", "attention.q_lin"), ("attention.self.key", "attention.k_lin"),
                ("attention.self.value", "attention.v_lin"), ("attention.output.dense", "attention.out_lin"),
                ("attention.output.LayerNorm", "sa_layer_norm"), ("intermediate.dense", "ffn.lin1"),
                ("output.dense", "ffn.lin2"), ("output.LayerNorm", "output_layer_norm")]


def as_distilbert(named):
    """The same weights under DistilBERT's names, without token types and pooler."""
    out = {}
    for name, value in named.items():
        if "token_type" in name or "pooler" in name:
            continue
        new = name.replace("bert.embeddings.", "distilbert.embeddings.")
        if name.startswith("bert.encoder.layer."):
            layer, rest = name[len("bert.encoder.layer."):].split(".", 1)
            for old, part in DISTIL_PARTS:
                if rest.startswith(old + "."):
                    rest = part + rest[len(old):]
                    break
            new = "distilbert.transformer.layer.%s.%s" % (layer, rest)
        out[new] = value
    return out


def write_safetensors(path, named):
    # An odd header length, so that the weights start unaligned, as in real files.
    header, offset, blobs = {"__metadata__": {"format": "pt"}}, 0, []
    for name in sorted(named):
        data = named[name].tobytes()
        header[name] = {"dtype": "F32", "shape": list(named[name].shape), "data_offsets": [offset, offset + len(data)]}
        offset += len(data)
        blobs.append(data)
    text = json.dumps(header).encode()
    if len(text) % 2 == 0:
        text += b" "
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)))
        f.write(text)
        for b in blobs:
            f.write(b)


def layer_norm(x, g, b, eps):
    m = x.mean(-1, keepdims=True)
    v = ((x - m) ** 2).mean(-1, keepdims=True)
    return (x - m) / np.sqrt(v + eps) * g + b


def forward(t, ids, mask, eps=1e-12, token_types=True):
    ids = np.array(ids)
    s = len(ids)
    dh = HIDDEN // HEADS
    erf = np.vectorize(math.erf)
    x = (t["bert.embeddings.word_embeddings.weight"][ids] + t["bert.embeddings.position_embeddings.weight"][:s]).astype(
        np.float64)
    if token_types:
        x += t["bert.embeddings.token_type_embeddings.weight"][0]
    x = layer_norm(x, t["bert.embeddings.LayerNorm.weight"], t["bert.embeddings.LayerNorm.bias"], eps)
    bias = (1.0 - np.array(mask, dtype=np.float64)) * -10000.0
    for layer in range(LAYERS):
        p = "bert.encoder.layer.%d." % layer

        def lin(name, v):
            return v @ t[p + name + ".weight"].T.astype(np.float64) + t[p + name + ".bias"]

        q = lin("attention.self.query", x).reshape(s, HEADS, dh).transpose(1, 0, 2)
        k = lin("attention.self.key", x).reshape(s, HEADS, dh).transpose(1, 0, 2)
        v = lin("attention.self.value", x).reshape(s, HEADS, dh).transpose(1, 0, 2)
        scores = q @ k.transpose(0, 2, 1) / math.sqrt(dh) + bias
        scores = np.exp(scores - scores.max(-1, keepdims=True))
        scores /= scores.sum(-1, keepdims=True)
        context = (scores @ v).transpose(1, 0, 2).reshape(s, HIDDEN)
        a = layer_norm(lin("attention.output.dense", context) + x, t[p + "attention.output.LayerNorm.weight"],
                       t[p + "attention.output.LayerNorm.bias"], eps)
        i = lin("intermediate.dense", a)
        i = 0.5 * i * (1.0 + erf(i / math.sqrt(2.0)))
        x = layer_norm(lin("output.dense", i) + a, t[p + "output.LayerNorm.weight"], t[p + "output.LayerNorm.bias"],
                       eps)
    return x @ t["classifier.weight"].T.astype(np.float64) + t["classifier.bias"]


def main():
    modelprep, logits_tool, tokenize = sys.argv[1:4]
    passed, failed = 0, 0

    def check(ok, what):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            print("FAILED: " + what)

    rng = np.random.default_rng(20261229)
    vocab = vocabulary()
    named = tensors(len(vocab), rng)
    work = tempfile.mkdtemp(prefix="quorvel-bert-graph-")
    try:
        folder = os.path.join(work, "model")
        hub = os.path.join(folder, "hub")
        os.makedirs(hub)
        config = {"architectures": ["BertForTokenClassification"], "model_type": "bert", "hidden_act": "gelu",
                  "hidden_size": HIDDEN, "num_hidden_layers": LAYERS, "num_attention_heads": HEADS,
                  "intermediate_size": INTER, "max_position_embeddings": POSITIONS, "type_vocab_size": TYPES,
                  "vocab_size": len(vocab), "layer_norm_eps": 1e-12,
                  "id2label": {str(i): l for i, l in enumerate(LABELS)},
                  "label2id": {l: i for i, l in enumerate(LABELS)}}
        with open(os.path.join(hub, "config.json"), "w") as f:
            json.dump(config, f, indent=2)
        with open(os.path.join(hub, "vocab.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(vocab) + "\n")
        with open(os.path.join(hub, "tokenizer_config.json"), "w") as f:
            json.dump({"do_lower_case": False, "max_len": 512}, f)
        write_safetensors(os.path.join(hub, "model.safetensors"), named)

        maps = ["PER=PERSON_NAME", "ORG=COMPANY_NAME", "LOC=CITY"]
        subprocess.run([modelprep, hub, folder] + maps, check=True)
        digests = {}
        for name in ("config.json", "tokenizer.json", "model.onnx"):
            with open(os.path.join(folder, name), "rb") as f:
                digests[name] = hashlib.sha256(f.read()).hexdigest()
        check(os.path.getsize(os.path.join(folder, "model.onnx")) < 100_000, "the graph keeps its weights outside")

        with open(os.path.join(folder, "config.json")) as f:
            mapped = json.load(f)["id2label"]
        check([mapped[str(i)] for i in range(len(LABELS))] ==
              ["O", "B-MISC", "I-MISC", "B-PERSON_NAME", "I-PERSON_NAME", "B-COMPANY_NAME", "I-COMPANY_NAME",
               "B-CITY", "I-CITY"], "labels renamed through the map")

        # The tokenizer: [CLS] words and pieces [SEP], ids as the vocabulary's lines.
        text = "Jean Lefebvre was in Bruxelles (the hospital), a doctor!"
        out = subprocess.run([tokenize, os.path.join(folder, "tokenizer.json")], input=text.encode(),
                             capture_output=True, check=True)
        enc = json.loads(out.stdout)
        want = ["[CLS]", "Jean", "Lef", "##eb", "##vre", "was", "in", "Bruxelles", "(", "the", "hospital", ")", ",",
                "a", "doctor", "!", "[SEP]"]
        # "a" is on two lines: the later one wins, as in the reference reader.
        line_of = {w: i for i, w in enumerate(vocab)}
        check(enc["ids"] == [line_of[w] for w in want], "tokenizer ids %s" % enc["ids"])

        cases = [enc["ids"], [11, 24, 25, 12], list(rng.integers(14, len(vocab), size=POSITIONS - 2))]
        masks = [None, [1, 1, 1, 0], None]
        for ids, mask in zip(cases, masks):
            ids = [int(i) for i in ids]
            mask = mask or [1] * len(ids)
            run = subprocess.run([logits_tool, os.path.join(folder, "model.onnx"), json.dumps(ids), json.dumps(mask)],
                                 capture_output=True, check=True)
            got = json.loads(run.stdout)
            check(got["shape"] == [1, len(ids), len(LABELS)], "logits shape %s" % got["shape"])
            ours = np.array(got["data"], dtype=np.float64).reshape(len(ids), len(LABELS))
            ref = forward(named, ids, mask)
            attended = np.array(mask) == 1
            diff = float(np.abs(ours[attended] - ref[attended]).max())
            check(diff < 1e-4, "logits within 1e-4 of numpy for %d tokens (largest difference %g)" % (len(ids), diff))

        # The same inputs give the same bytes.
        subprocess.run([modelprep, hub, folder] + maps, check=True)
        for name, digest in digests.items():
            with open(os.path.join(folder, name), "rb") as f:
                check(hashlib.sha256(f.read()).hexdigest() == digest, "%s prepared again is the same" % name)

        # The same weights as a DistilBERT (no token types, its own names and config keys).
        distil = os.path.join(work, "distil")
        os.makedirs(os.path.join(distil, "hub"))
        distil_config = {"architectures": ["DistilBertForTokenClassification"], "model_type": "distilbert",
                         "activation": "gelu", "dim": HIDDEN, "n_layers": LAYERS, "n_heads": HEADS,
                         "hidden_dim": INTER, "max_position_embeddings": POSITIONS, "vocab_size": len(vocab),
                         "sinusoidal_pos_embds": False, "id2label": config["id2label"], "label2id": config["label2id"]}
        with open(os.path.join(distil, "hub", "config.json"), "w") as f:
            json.dump(distil_config, f)
        for name in ("vocab.txt", "tokenizer_config.json"):
            shutil.copy(os.path.join(hub, name), os.path.join(distil, "hub", name))
        write_safetensors(os.path.join(distil, "hub", "model.safetensors"), as_distilbert(named))
        subprocess.run([modelprep, os.path.join(distil, "hub"), distil] + maps, check=True)
        ids = [int(i) for i in enc["ids"]]
        run = subprocess.run([logits_tool, os.path.join(distil, "model.onnx"), json.dumps(ids)], capture_output=True,
                             check=True)
        got = json.loads(run.stdout)
        ours = np.array(got["data"], dtype=np.float64).reshape(len(ids), len(LABELS))
        diff = float(np.abs(ours - forward(named, ids, [1] * len(ids), token_types=False)).max())
        check(diff < 1e-4, "DistilBERT logits within 1e-4 of numpy (largest difference %g)" % diff)

        # A truncated weights file is refused with its name; nothing is half written.
        broken = os.path.join(work, "broken")
        shutil.copytree(hub, os.path.join(broken, "hub"))
        with open(os.path.join(broken, "hub", "model.safetensors"), "r+b") as f:
            f.truncate(1000)
        run = subprocess.run([modelprep, os.path.join(broken, "hub"), broken] + maps, capture_output=True)
        check(run.returncode == 1 and b"model.safetensors" in run.stderr, "a truncated weights file is refused")
        check(not os.path.exists(os.path.join(broken, "model.onnx")), "no model.onnx after a failure")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
