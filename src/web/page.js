// The page's script, appended to the module's loader (smrpower.js): it starts the module, runs
// the command line through the binding (src/web/web_binding.cpp) and shows what it writes.
// Every figure shown is text the command line wrote; the script only lays it out.
(() => {
  'use strict';

  const $ = (id) => document.getElementById(id);

  // ---- The command line in the module ----

  let module = null;

  // Chromium lets a page opened from disk load a script beside it, but not fetch a file: there
  // the module's bytes come from smrpower-wasm.js.
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + src));
      document.head.append(script);
    });
  }

  function bytesOfBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  async function startModule() {
    const options = {};
    if (location.protocol === 'file:') {
      await loadScript('smrpower-wasm.js');
      options.wasmBinary = bytesOfBase64(window.smrpowerWasmBase64);
    }
    return createSmrpower(options);
  }

  function putFile(path, bytes) {
    const at = module._malloc(Math.max(bytes.length, 1));
    module.HEAPU8.set(bytes, at);
    const status = module.ccall('smr_put_file', 'number', ['string', 'number', 'number'],
                                [path, at, bytes.length]);
    module._free(at);
    if (status !== 0) {
      throw new Error('cannot hold ' + path + ' in memory');
    }
  }

  function heapBytes(at, size) {
    return module.HEAPU8.slice(at, at + size);
  }

  // Runs the command line with the arguments (none may hold a line end) after putting the
  // files ({path: bytes}) in place; returns its status, output bytes and error lines.
  function runCommandLine(args, files = {}) {
    for (const [path, bytes] of Object.entries(files)) {
      putFile(path, bytes);
    }
    const status = module.ccall('smr_run', 'number', ['string'], [args.join('\n')]);
    const output = heapBytes(module._smr_standard_output(), module._smr_standard_output_size());
    const errors = module.ccall('smr_standard_error', 'string', [], []);
    return { status, output, text: new TextDecoder().decode(output), errors };
  }

  function fileBytes(path) {
    const at = module.ccall('smr_file_bytes', 'number', ['string'], [path]);
    return heapBytes(at, module._smr_file_size());
  }

  // The command line's error lines, without the program's name before each.
  function shownErrors(result) {
    return result.errors.replace(/^smrpower: /gm, '').trimEnd();
  }

  // ---- CSV as the command line writes it (RFC 4180) ----

  function parseCsv(text) {
    const rows = [];
    let row = [];
    let cell = '';
    let quoted = false;
    for (let i = 0; i < text.length; ++i) {
      const c = text[i];
      if (quoted) {
        if (c === '"' && text[i + 1] === '"') {
          cell += '"';
          ++i;
        } else if (c === '"') {
          quoted = false;
        } else {
          cell += c;
        }
      } else if (c === '"') {
        quoted = true;
      } else if (c === ',') {
        row.push(cell);
        cell = '';
      } else if (c === '\n') {
        row.push(cell);
        rows.push(row);
        row = [];
        cell = '';
      } else {
        cell += c;
      }
    }
    if (cell !== '' || row.length > 0) {
      row.push(cell);
      rows.push(row);
    }
    return rows;
  }

  const encode = (text) => new TextEncoder().encode(text);

  // ---- Showing results ----

  const shownRowsAtMost = 1000;

  function fillTable(table, rows, numericFrom) {
    const head = table.tHead;
    const body = table.tBodies[0];
    head.replaceChildren();
    body.replaceChildren();
    const headRow = head.insertRow();
    rows[0].forEach((name, column) => {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = name;
      if (column >= numericFrom) {
        th.className = 'num';
      }
      headRow.append(th);
    });
    for (const cells of rows.slice(1, shownRowsAtMost + 1)) {
      const tr = body.insertRow();
      cells.forEach((text, column) => {
        const td = tr.insertCell();
        td.textContent = text;
        if (column >= numericFrom) {
          td.className = 'num';
        }
      });
    }
  }

  const downloads = new Map();

  function offerDownload(link, bytes, type) {
    if (downloads.has(link)) {
      URL.revokeObjectURL(downloads.get(link));
    }
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    downloads.set(link, url);
    link.href = url;
    return url;
  }

  function showErrors(where, text) {
    $(where).textContent = text;
  }

  // ---- One record ----

  // What each column of a row is, by the start of its name.
  const columnMeanings = [
    ['O', 'Observed deaths O'],
    ['E', 'Expected deaths E'],
    ['SMR', 'SMR = O / E'],
    ['lower_', 'Lower confidence limit of the SMR (exact, Garwood)'],
    ['upper_', 'Upper confidence limit of the SMR (exact, Garwood)'],
    ['p_one_sided', 'Exact Poisson p-value, one-sided, in the direction observed'],
    ['p_two_sided', 'Exact Poisson p-value, two-sided (twice the smaller tail)'],
    ['p_mid_two_sided', 'Mid-p-value, two-sided'],
    ['zpower_', 'Zpower, square-root transformation'],
    ['power_exact_', 'Power of the exact one-sided Poisson test'],
    ['power_', 'Power, square-root transformation'],
  ];

  function meaningOf(name) {
    const found = columnMeanings.find(([start]) =>
      start.endsWith('_') ? name.startsWith(start) : name === start);
    return found ? found[1] : '';
  }

  // An option with its value joined by "=", so that a value such as "-1" is never taken for an
  // option.
  const option = (name, value) => `${name}=${value.trim()}`;

  function recordSettings() {
    return [option('--level', $('record-level').value), option('--alpha', $('record-alpha').value),
            option('--smr', $('record-smr').value)];
  }

  // The record as a one-row table; tab-separated, so that a comma typed in a number is
  // reported as the command line reports it.
  function recordRow(extra) {
    const table = 'O\tE\n' + $('record-o').value.trim() + '\t' + $('record-e').value.trim() + '\n';
    const result = runCommandLine(['--table', '--format=csv', ...recordSettings(), ...extra,
                                   '--', 'record'], { record: encode(table) });
    if (result.status !== 0) {
      return { errors: shownErrors(result) };
    }
    const rows = parseCsv(result.text);
    const named = {};
    rows[0].forEach((name, i) => { named[name] = rows[1][i]; });
    return { rows, named };
  }

  // A figure by the start of its column's name.
  function figure(named, start) {
    const name = Object.keys(named).find((key) => key === start || key.startsWith(start + '_'));
    return named[name];
  }

  function readingOf(rounded, short, all) {
    const O = Number(all.O);
    const E = Number(all.E);
    const level = Object.keys(all).find((key) => key.startsWith('lower_')).slice('lower_'.length);
    const direction = O > E ? 'an excess' : O < E ? 'a deficit' : 'neither excess nor deficit';
    return `SMR ${rounded.SMR} (${level}% CI ${figure(rounded, 'lower')}–` +
      `${figure(rounded, 'upper')}), p = ${short.p_one_sided} one-sided (${direction}), ` +
      `${short.p_two_sided} two-sided. With E = ${all.E}, the power to detect an SMR of ` +
      `${$('record-smr').value.trim()} at alpha ${$('record-alpha').value.trim()} one-sided is ` +
      `${figure(short, 'power')} by the square-root transformation and ` +
      `${figure(short, 'power_exact')} by the exact test.`;
  }

  function computeRecord() {
    const full = recordRow([]);
    showErrors('record-errors', full.errors || '');
    $('record-result').hidden = Boolean(full.errors);
    if (full.errors) {
      return;
    }
    const body = $('record-figures').tBodies[0];
    body.replaceChildren();
    full.rows[0].forEach((name, i) => {
      const tr = body.insertRow();
      tr.dataset.column = name;
      const code = document.createElement('code');
      code.textContent = name;
      tr.insertCell().append(code);
      const value = tr.insertCell();
      value.className = 'num';
      value.textContent = full.rows[1][i];
      const meaning = tr.insertCell();
      meaning.className = 'name';
      meaning.textContent = meaningOf(name);
    });
    // The sentence's figures are the command line's too, at fewer places.
    const rounded = recordRow(['--decimals=2']).named;
    const short = recordRow(['--digits=3']).named;
    $('record-sentence').textContent = readingOf(rounded, short, full.named);
  }

  // ---- A table ----

  let dropped = null; // {name, bytes} of a file dropped or opened, until the text is edited

  function tableName(name) {
    const base = name.split(/[\\/]/).pop().replace(/[\u0000-\u001f\u007f]/g, '?');
    return base === '' || base.startsWith('-') ? 'table' : base;
  }

  async function takeFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    dropped = { name: tableName(file.name), bytes };
    $('table-text').value = new TextDecoder().decode(bytes);
  }

  function computeTable() {
    const input = dropped || { name: 'pasted table', bytes: encode($('table-text').value) };
    const result = runCommandLine(
      ['--table', '--format=csv', option('--level', $('table-level').value),
       option('--alpha', $('table-alpha').value), option('--smr', $('table-smr').value),
       option('--method', $('table-method').value), option('--digits', $('table-digits').value),
       '--', input.name],
      { [input.name]: input.bytes });
    showErrors('table-errors', result.status === 0 ? '' : shownErrors(result));
    $('table-result').hidden = result.status !== 0;
    if (result.status !== 0) {
      return;
    }
    const rows = parseCsv(result.text);
    const numericFrom = rows[0].indexOf('O');
    fillTable($('table-output'), rows, numericFrom);
    const records = rows.length - 1;
    $('table-count').textContent = records > shownRowsAtMost
      ? `${records} records; the first ${shownRowsAtMost} are shown, the download holds all.`
      : `${records} record${records === 1 ? '' : 's'}.`;
    offerDownload($('table-download'), result.output, 'text/csv');
  }

  // ---- Planning ----

  function computePlan(form) {
    const args = ['--plan', '--format=csv', option('--alpha', $('plan-alpha').value)];
    for (const input of form.querySelectorAll('input[data-option]')) {
      args.push(option(input.dataset.option, input.value.replace(/\s+/g, '')));
    }
    const plotted = form.dataset.answer === 'power';
    if (plotted) {
      args.push('--plot=/tmp/power-curves.svg');
    }
    const result = runCommandLine(args);
    showErrors('plan-errors', result.status === 0 ? '' : shownErrors(result));
    $('plan-result').hidden = result.status !== 0;
    if (result.status !== 0) {
      return;
    }
    $('plan-output').dataset.answer = form.dataset.answer;
    const rows = parseCsv(result.text);
    fillTable($('plan-output'), rows, 0);
    const legend = form.querySelector('legend').textContent;
    const count = rows.length - 1;
    $('plan-count').textContent = `${legend}: ${count} row${count === 1 ? '' : 's'}.`;
    offerDownload($('plan-download'), result.output, 'text/csv');
    $('plot').hidden = !plotted;
    if (plotted) {
      const svg = fileBytes('/tmp/power-curves.svg');
      const smrs = $('power-smr').value;
      const image = $('plot-image');
      image.alt = `Power against expected deaths E for SMR ${smrs}: solid lines by the ` +
        'square-root transformation, dashed by the exact test';
      image.src = offerDownload($('plot-download'), svg, 'image/svg+xml');
    }
  }

  // ---- Tabs: arrow keys move between them, as in a tab list ----

  function selectTab(tab) {
    for (const other of document.querySelectorAll('[role="tab"]')) {
      const selected = other === tab;
      other.setAttribute('aria-selected', String(selected));
      other.tabIndex = selected ? 0 : -1;
      $(other.getAttribute('aria-controls')).hidden = !selected;
    }
  }

  function setUpTabs() {
    const tabs = [...document.querySelectorAll('[role="tab"]')];
    tabs.forEach((tab, i) => {
      tab.addEventListener('click', () => selectTab(tab));
      tab.addEventListener('keydown', (event) => {
        const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
        const to = event.key === 'Home' ? 0 : event.key === 'End' ? tabs.length - 1
          : step ? (i + step + tabs.length) % tabs.length : -1;
        if (to >= 0) {
          event.preventDefault();
          selectTab(tabs[to]);
          tabs[to].focus();
        }
      });
    });
  }

  // ---- Forms ----

  // Runs a computation, showing an unexpected failure where its errors go.
  function guarded(where, compute) {
    return (event) => {
      event.preventDefault();
      try {
        compute(event.currentTarget);
      } catch (error) {
        showErrors(where, String(error));
      }
    };
  }

  function setUpForms() {
    $('record-form').addEventListener('submit', guarded('record-errors', computeRecord));
    $('table-form').addEventListener('submit', guarded('table-errors', computeTable));
    for (const id of ['plan-needed', 'plan-detectable', 'plan-power']) {
      $(id).addEventListener('submit', guarded('plan-errors', computePlan));
    }
    const text = $('table-text');
    text.addEventListener('input', () => { dropped = null; });
    text.addEventListener('dragover', (event) => event.preventDefault());
    text.addEventListener('drop', (event) => {
      const file = event.dataTransfer.files[0];
      if (file) {
        event.preventDefault();
        takeFile(file);
      }
    });
    $('table-file').addEventListener('change', (event) => {
      if (event.target.files[0]) {
        takeFile(event.target.files[0]);
      }
    });
  }

  async function start() {
    setUpTabs();
    setUpForms();
    try {
      module = await startModule();
    } catch (error) {
      $('status').textContent = 'The statistics could not be loaded: ' + error.message;
      return;
    }
    for (const button of document.querySelectorAll('button.act')) {
      button.disabled = false;
    }
    const version = runCommandLine(['--version']).text.split('\n')[0];
    $('version').textContent = version + ', compiled to WebAssembly.';
    $('status').textContent = 'Ready.';
    document.body.dataset.ready = 'true';
    // For the browser test: the command line itself, at any options.
    window.smrpowerRun = (args, files = {}) => {
      const encoded = Object.fromEntries(Object.entries(files).map(([k, v]) => [k, encode(v)]));
      const result = runCommandLine(args, encoded);
      return { status: result.status, output: result.text, errors: result.errors };
    };
    computeRecord();
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }
})();
