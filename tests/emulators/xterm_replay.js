// Replays what a program sent to its terminal through xterm.js (headless)
// and prints the screen at each snapshot.
//
// Standard input: {"cols": C, "rows": R, "steps": [STEP, ...]} where a STEP
// is {"data": "<base64 bytes>"}, {"resize": [C, R]} or {"snapshot": ID}.
// Standard output: one JSON line a snapshot: {"id", "buffer": "normal" or
// "alternate", "cursor": [x, y], "cursorHidden", "cursorStyle", "cells":
// [[[text, fg, bg, bold, blink, inverse], ...] a row, ...]} where a colour is
// "default", "p<n>" (palette n) or "#rrggbb".
'use strict';
const { Terminal } = require('@xterm/headless');

function colour(cell, fg) {
  if (fg ? cell.isFgDefault() : cell.isBgDefault()) return 'default';
  const value = fg ? cell.getFgColor() : cell.getBgColor();
  if (fg ? cell.isFgRGB() : cell.isBgRGB()) return '#' + value.toString(16).padStart(6, '0');
  return 'p' + value;
}

function snapshot(term, id) {
  const buffer = term.buffer.active;
  const cells = [];
  const cell = buffer.getNullCell();
  for (let y = 0; y < term.rows; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    const row = [];
    for (let x = 0; x < term.cols; ++x) {
      line.getCell(x, cell);
      row.push([cell.getChars() || ' ', colour(cell, true), colour(cell, false), !!cell.isBold(), !!cell.isBlink(),
                !!cell.isInverse()]);
    }
    cells.push(row);
  }
  const core = term._core;
  return {
    id,
    buffer: buffer.type,
    cursor: [buffer.cursorX, buffer.cursorY],
    cursorHidden: !!core.coreService.isCursorHidden,
    cursorStyle: core.coreService.decPrivateModes.cursorStyle || 'block',
    cells,
  };
}

async function main() {
  const chunks = [];
  for await (const chunk of process.stdin) chunks.push(chunk);
  const plan = JSON.parse(Buffer.concat(chunks).toString('utf8'));
  const term = new Terminal({ cols: plan.cols, rows: plan.rows, allowProposedApi: true, scrollback: 1000 });
  const write = (bytes) => new Promise((resolve) => term.write(bytes, resolve));
  const out = [];
  for (const step of plan.steps) {
    if (step.data !== undefined) await write(Buffer.from(step.data, 'base64'));
    else if (step.resize) term.resize(step.resize[0], step.resize[1]);
    else if (step.snapshot !== undefined) out.push(JSON.stringify(snapshot(term, step.snapshot)));
  }
  process.stdout.write(out.join('\n') + '\n');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
