// The web page as a person uses it: served on 127.0.0.1 and driven in the system's headless
// Chromium, it is given a record, the example table and the three plans, and everything it
// shows is checked against the built command line's output on the same input. Screenshots of
// each tab go to SMR_SCREENSHOTS. Every step has a deadline.
//
// SMR_WEB_DIR: the built page (web/); SMRPOWER: the command line to compare with;
// SMR_CHROMIUM: the browser (/usr/bin/chromium). Run by tools/run-web-tests.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const sourceDir = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
const webDir = resolve(process.env.SMR_WEB_DIR ?? join(sourceDir, 'web'));
const smrpower = resolve(process.env.SMRPOWER ?? join(sourceDir, 'build-test/smrpower'));
const browserPath = process.env.SMR_CHROMIUM ?? '/usr/bin/chromium';
const shotDir = resolve(process.env.SMR_SCREENSHOTS ?? join(sourceDir, 'build-web/screenshots'));
const cohort = readFileSync(join(sourceDir, 'examples/cohort.csv'), 'utf8');

const stepTimeout = 30_000; // any one step of the browser
const runTimeout = 30_000; // one run of the command line
const testTimeout = 180_000; // one test, its page evaluations included
const work = mkdtempSync(join(tmpdir(), 'smrpower-web-'));

// ---- The command line ----

// Its standard output for the arguments, as text or as bytes (encoding 'buffer'); a table given
// as text or bytes is put in a file first.
function commandLine(args, table, encoding = 'utf8') {
  const files = [];
  if (table !== undefined) {
    const path = join(work, 'table');
    writeFileSync(path, table);
    files.push('--', path);
  }
  return execFileSync(smrpower, [...args, ...files],
                      { timeout: runTimeout, encoding, stdio: 'pipe' });
}

// Its error lines (status 2) for the arguments and table.
function commandLineErrors(args, table) {
  try {
    commandLine(args, table);
  } catch (error) {
    assert.equal(error.status, 2);
    return error.stderr.toString();
  }
  assert.fail('the command line took what the page refused');
}

// The rows of a CSV the command line wrote whose labels hold no quote or line end.
function csvRows(text) {
  return text.trimEnd().split('\n').map((line) =>
    line.match(/("[^"]*"|[^,]*)(,|$)/g).filter((cell) => cell !== '')
      .map((cell) => cell.replace(/,$/, '').replace(/^"(.*)"$/, '$1')));
}

function named(header, row) {
  return Object.fromEntries(header.map((name, i) => [name, row[i]]));
}

// ---- The page, served as any static server would ----

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
let server;
let origin;
let browser;
let page;

function serve() {
  server = createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.replace(/^\/$/, '/index.html');
    try {
      const body = readFileSync(join(webDir, name.replace(/\.\./g, '')));
      response.writeHead(200, { 'content-type': types[extname(name)] ?? 'text/plain' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => {
    origin = `http://127.0.0.1:${server.address().port}`;
    done();
  }));
}

async function openPage(url, viewport = { width: 1000, height: 800 }) {
  const opened = await browser.newPage({ viewport, acceptDownloads: true });
  opened.setDefaultTimeout(stepTimeout);
  const failures = [];
  opened.on('pageerror', (error) => failures.push(error.message));
  await opened.goto(url, { timeout: stepTimeout });
  await opened.waitForSelector('body[data-ready="true"]');
  assert.deepEqual(failures, []);
  return opened;
}

async function screenshot(name) {
  await page.screenshot({ path: join(shotDir, name), fullPage: true, timeout: stepTimeout });
}

// The shown rows of a results table, header first.
function shownTable(selector) {
  return page.$$eval(`${selector} tr`, (rows) =>
    rows.map((row) => [...row.cells].map((cell) => cell.textContent)));
}

async function typeRecord({ o, e, level, alpha, smr }) {
  await page.fill('#record-o', o);
  await page.fill('#record-e', e);
  await page.fill('#record-level', level);
  await page.fill('#record-alpha', alpha);
  await page.fill('#record-smr', smr);
  await page.press('#record-smr', 'Enter');
}

before(async () => {
  mkdirSync(shotDir, { recursive: true });
  await serve();
  browser = await chromium.launch({ executablePath: browserPath, timeout: stepTimeout });
  page = await openPage(`${origin}/`);
}, { timeout: testTimeout });

after(async () => {
  await browser?.close();
  server?.closeAllConnections();
  server?.close();
});

// ---- The tests ----

// Each test ends by its deadline, page evaluations (which have none of their own) included.
const check = (name, body) => test(name, { timeout: testTimeout }, body);

check('every input has a label, and the tabs follow the arrow keys', async () => {
  const unlabelled = await page.$$eval('input, select, textarea',
    (fields) => fields.filter((field) => field.labels.length === 0).map((field) => field.id));
  assert.deepEqual(unlabelled, []);
  await page.focus('#tab-record');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.isVisible('#panel-table'), true);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.isVisible('#panel-record'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-record');
});

check('a typed record shows the command line\'s every figure and a sentence', async () => {
  const record = { o: '41', e: '27.8', level: '0.9', alpha: '0.025', smr: '1.5' };
  const settings = ['--level=0.9', '--alpha=0.025', '--smr=1.5'];
  const table = `O\tE\n${record.o}\t${record.e}\n`;
  await typeRecord(record);
  await page.waitForSelector('#record-figures tr[data-column="lower_90"]');
  const shown = await page.$$eval('#record-figures tbody tr',
    (rows) => rows.map((row) => [row.dataset.column, row.cells[1].textContent]));
  const [header, row] = csvRows(commandLine(['--table', '--format=csv', ...settings], table));
  assert.deepEqual(shown, header.map((name, i) => [name, row[i]]));

  const sentence = await page.textContent('#record-sentence');
  const [, places] = csvRows(commandLine(['--table', '--format=csv', '--decimals=2', ...settings],
                                         table));
  const [, digits] = csvRows(commandLine(['--table', '--format=csv', '--digits=3', ...settings],
                                         table));
  const two = named(header, places);
  const three = named(header, digits);
  const power = header.find((name) => name.startsWith('power_z'));
  const exactPower = header.find((name) => name.startsWith('power_exact_z'));
  assert.ok(sentence.startsWith(`SMR ${two.SMR} (90% CI ${two.lower_90}–${two.upper_90}), ` +
                                `p = ${three.p_one_sided} one-sided (an excess), ` +
                                `${three.p_two_sided} two-sided.`), sentence);
  assert.ok(sentence.includes(`is ${three[power]} by the square-root transformation and ` +
                              `${three[exactPower]} by the exact test.`), sentence);
  await screenshot('record.png');
});

check('a record the command line refuses shows its error line', async () => {
  for (const [o, e] of [['41', '12,3'], ['2.5', '4'], ['5', '0']]) {
    await typeRecord({ o, e, level: '0.95', alpha: '0.05', smr: '2' });
    const expected = commandLineErrors(['--table', '--level=0.95', '--alpha=0.05', '--smr=2'],
                                       `O\tE\n${o}\t${e}\n`);
    const shown = await page.textContent('#record-errors');
    assert.equal(shown, expected.replace(`smrpower: ${join(work, 'table')}`, 'record').trimEnd());
    assert.equal(await page.isHidden('#record-result'), true);
  }
});

check('the pasted example table is shown and downloaded as the command line writes it',
      async () => {
  await page.click('#tab-table');
  await page.fill('#table-text', cohort);
  await page.fill('#table-smr', '1.5');
  await page.click('#table-form button[type="submit"]');
  await page.waitForSelector('#table-output tbody tr');
  const expected = commandLine(['--table', '--format=csv', '--alpha=0.05', '--smr=1.5'], cohort);
  assert.deepEqual(await shownTable('#table-output'), csvRows(expected));
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: stepTimeout }),
                                        page.click('#table-download')]);
  const saved = join(work, 'download.csv');
  await download.saveAs(saved);
  assert.equal(readFileSync(saved, 'utf8'), expected);
  await screenshot('table.png');
});

check('a table opened from a file is read as its bytes, which the download gives back',
      async () => {
  // Semicolons and decimal commas, as a spreadsheet writes them, and a label in Latin-1.
  const bytes = Buffer.from('cause;O;E\nK\xe4se;12;9,1\nLung;41;27,8\n', 'latin1');
  const path = join(work, 'deaths.csv');
  writeFileSync(path, bytes);
  await page.setInputFiles('#table-file', path);
  await page.waitForFunction(() => document.getElementById('table-text').value.includes('27,8'));
  await page.click('#table-form button[type="submit"]');
  await page.waitForFunction(
    () => document.getElementById('table-count').textContent === '2 records.');
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: stepTimeout }),
                                        page.click('#table-download')]);
  const saved = join(work, 'download-latin1.csv');
  await download.saveAs(saved);
  const expected = commandLine(['--table', '--format=csv', '--alpha=0.05', '--smr=1.5'], bytes,
                               'buffer');
  assert.deepEqual(readFileSync(saved), expected);
});

check('a file dropped on the box is read under its own name', async () => {
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['O\tE\n41\t12,3\n'], 'deaths.tsv'));
    const drop = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
    document.getElementById('table-text').dispatchEvent(drop);
  });
  await page.waitForFunction(() => document.getElementById('table-text').value.includes('12,3'));
  await page.click('#table-form button[type="submit"]');
  await page.waitForFunction(() => document.getElementById('table-errors').textContent !== '');
  assert.equal(await page.textContent('#table-errors'),
               'deaths.tsv:2: expected a number for E, found "12,3" (write decimals with a point)');
  assert.equal(await page.isHidden('#table-result'), true);
});

check('the three plans and the power curves are the command line\'s', async () => {
  await page.click('#tab-plan');
  await page.fill('#plan-alpha', '0.05');
  const plans = [
    ['#plan-needed', ['--smr=1.5,2', '--power=0.8']],
    ['#plan-detectable', ['--expected=20,50', '--power=0.8']],
    ['#plan-power', ['--expected=5,10,20,50', '--smr=1.25,1.5,2']],
  ];
  for (const [form, lists] of plans) {
    const answer = await page.getAttribute(form, 'data-answer');
    await page.click(`${form} button[type="submit"]`);
    await page.waitForSelector(`#plan-output[data-answer="${answer}"]`);
    const expected = commandLine(['--plan', '--format=csv', '--alpha=0.05', ...lists]);
    assert.deepEqual(await shownTable('#plan-output'), csvRows(expected), form);
  }
  const plot = join(work, 'plot.svg');
  commandLine(['--plan', '--alpha=0.05', '--expected=5,10,20,50', '--smr=1.25,1.5,2',
               `--plot=${plot}`, '--output=/dev/null']);
  const shownPlot = await page.evaluate(async () =>
    (await fetch(document.getElementById('plot-download').href)).text());
  assert.equal(shownPlot, readFileSync(plot, 'utf8'));
  await page.waitForFunction(() => document.getElementById('plot-image').naturalWidth > 0);
  await screenshot('plan.png');
});

// Records where the arithmetic is hardest: large counts (carried in long double, far tails), a
// deficit, O = 0, tiny and huge E. The classic method sums its series term by term, so it gets
// counts up to a few million only.
const classicRecords = ['O,E', '0,0.5', '0,30', '1,0.001', '3,4.2', '41,27.8', '100000,99000',
                        '123456,120000', '1000000,1002000', '5000000,4990000', '7,1e-5'];
const hardRecords = {
  exact: [...classicRecords, '1000000000,999950000', '25,1e9', '9999999999,1e10'].join('\n') + '\n',
  classic: classicRecords.join('\n') + '\n',
};

function largestDifference(pageText, lineText) {
  let largest = 0;
  const [, ...pageRows] = csvRows(pageText);
  const [, ...lineRows] = csvRows(lineText);
  pageRows.forEach((row, r) => row.forEach((cell, c) => {
    const a = Number(cell);
    const b = Number(lineRows[r][c]);
    if (cell !== lineRows[r][c] && Number.isFinite(a) && Number.isFinite(b)) {
      largest = Math.max(largest, Math.abs(a - b) / Math.max(Math.abs(b), Number.MIN_VALUE));
    }
  }));
  return largest;
}

check('on hard records the page\'s figures equal the command line\'s at 6 digits', async () => {
  const differences = [];
  for (const method of ['exact', 'classic']) {
    for (const digits of ['6', '17']) {
      const args = ['--table', '--format=csv', `--method=${method}`, `--digits=${digits}`];
      const shown = await page.evaluate(
        ([given, table]) => window.smrpowerRun([...given, '--', 'hard.csv'], { 'hard.csv': table }),
        [args, hardRecords[method]]);
      assert.equal(shown.status, 0, shown.errors);
      const expected = commandLine(args, hardRecords[method]);
      if (digits === '6') {
        assert.equal(shown.output, expected, method);
      } else {
        differences.push(`${method}: ${largestDifference(shown.output, expected)}`);
        assert.ok(largestDifference(shown.output, expected) < 1e-12);
      }
    }
  }
  // The platforms' mathematical libraries may differ in the last places at 17 digits.
  console.log(`# largest relative difference at 17 digits: ${differences.join(', ')}`);
});

// The page reads numbers with its own from_chars (src/web/library_additions.hpp): numbers spelt
// every way, as O, E or an option, must meet the command line's reading and messages.
const spellings = [
  ['41', '27.80'], ['41', '1E1'], ['41', '.5'], ['41', '5.'], ['41', ' 27.8 '], ['1e2', '50'],
  ['41', '2e-298'], ['41', '1e-310'], ['41', '1e-400'], ['41', '1e400'], ['41', '0x10'],
  ['41', 'inf'], ['41', 'nan'], ['41', '+5'], ['41', '-0'], ['41', '1e'], ['41', '+-5'],
  ['0x1', '5'], ['-1', '5'], ['10000000000', '5'], ['10000000001', '5'], ['1e10', '5'],
];
const spelledOptions = [['--smr=0x2'], ['--smr=1e-310'], ['--level=.95'], ['--alpha=1e-16'],
                        ['--alpha=+0.05'], ['--smr=1e400'], ['--digits=17', '--smr=1.5e0']];

check('numbers spelt every way are read as the command line reads them', async () => {
  const runs = [
    ...spellings.map(([o, e]) => [[], `O,E\n${o},${e}\n`]),
    ...spelledOptions.map((options) => [options, 'O,E\n41,27.8\n']),
  ];
  for (const [options, table] of runs) {
    const args = ['--table', '--format=csv', ...options];
    const shown = await page.evaluate(
      ([given, text]) => window.smrpowerRun([...given, '--', 'cases.csv'], { 'cases.csv': text }),
      [args, table]);
    const path = join(work, 'cases.csv'); // the name the page gives the table, in a folder
    writeFileSync(path, table);
    const native = spawnSync(smrpower, [...args, '--', path],
                             { input: '', timeout: runTimeout, encoding: 'utf8' });
    const where = JSON.stringify([options, table]);
    assert.equal(shown.status, native.status, where);
    assert.equal(shown.output, native.stdout, where);
    assert.equal(shown.errors, native.stderr.replaceAll(path, 'cases.csv'), where);
  }
});

check('the page opened from disk, on a phone\'s screen, computes the same record', async () => {
  const phone = await openPage(pathToFileURL(join(webDir, 'index.html')).href,
                               { width: 390, height: 844 });
  try {
    await phone.waitForSelector('#record-figures tr[data-column="SMR"]');
    const sentence = await phone.textContent('#record-sentence');
    assert.match(sentence, /^SMR 1\.47 \(95% CI 1\.06–2\.00\)/);
    // Nothing is wider than the screen, and every figure is in sight without scrolling sideways.
    assert.equal(await phone.evaluate(() =>
      document.documentElement.scrollWidth <= window.innerWidth), true);
    const hidden = await phone.$$eval('#record-figures tbody tr', (rows) => rows
      .filter((row) => row.cells[1].getBoundingClientRect().right > window.innerWidth)
      .map((row) => row.dataset.column));
    assert.deepEqual(hidden, []);
    await phone.screenshot({ path: join(shotDir, 'phone.png'), fullPage: true });
  } finally {
    await phone.close();
  }
});
