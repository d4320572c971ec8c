// Times the reference library (npm "tokenizers") on the input that
// bench_tokenizer generated: NODE_PATH=.deps/node/node_modules node reference_bench.js
'use strict';
const fs = require('fs');
const path = require('path');
const { Tokenizer } = require('tokenizers');
const dir = path.join(process.env.TMPDIR || '/tmp', 'quorvel_bench_tokenizer');
const text = fs.readFileSync(path.join(dir, 'text.txt'), 'utf8');
let t0 = process.hrtime.bigint();
const tok = Tokenizer.fromFile(path.join(dir, 'tokenizer.json'));
const loadMs = Number(process.hrtime.bigint() - t0) / 1e6;
const pieces = [];
for (let at = 0; ;) {
  const cut = Buffer.from(text).subarray(at).indexOf(' ', 1100);
  if (cut < 0) break;
  pieces.push(Buffer.from(text).subarray(at, at + cut).toString('utf8'));
  at += cut + 1;
}
const bytes = pieces.reduce((n, p) => n + Buffer.byteLength(p), 0);
(async () => {
  t0 = process.hrtime.bigint();
  for (const p of pieces) await tok.encode(p);
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  console.log(`reference load ${loadMs.toFixed(0)} ms, encode ${(bytes / s / 1e6).toFixed(2)} MB/s (one piece at a time)`);
})();
