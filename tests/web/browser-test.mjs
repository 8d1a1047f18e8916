// The browser test of the show's page: serves the site (build/web) on a free local port, opens it
// in Debian's chromium (headless, WebGL 2 through ANGLE on Mesa's llvmpipe), presses start, lets
// the show play and reports the frames drawn and the frame rate. Page errors, console errors,
// failed requests and WebGL errors fail it. Then the test hook draws given music times and reads
// them back (glReadPixels), written as PNG files for the picture gate (scripts/web-test holds them
// against the faithful renderer's frames).
// Usage: node browser-test.mjs --site DIR [--seconds N] [--stills MS,...] [--stills-out DIR]
//        [--chromium PATH] [--swiftshader]
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { extname, join, normalize, resolve } from 'node:path';
import { deflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

function parseArguments(argv) {
  const options = { site: '', seconds: 25, stills: [], stillsOut: '', chromium: '/usr/bin/chromium', swiftshader: false };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(a + ' needs a value');
      return argv[++i];
    };
    if (a === '--site') options.site = resolve(value());
    else if (a === '--seconds') options.seconds = Number(value());
    else if (a === '--stills') options.stills = value().split(',').filter((s) => s).map(Number);
    else if (a === '--stills-out') options.stillsOut = resolve(value());
    else if (a === '--chromium') options.chromium = value();
    else if (a === '--swiftshader') options.swiftshader = true;
    else if (a === '-h' || a === '--help') {
      console.log(readFileSync(new URL(import.meta.url), 'utf8').split('\n').filter((l) => l.startsWith('//'))
        .map((l) => l.slice(3)).join('\n'));
      process.exit(0);
    } else throw new Error('unknown option ' + a);
  }
  if (!options.site) throw new Error('--site is required');
  if (!(options.seconds >= 20)) throw new Error('--seconds must be at least 20');
  if (options.stills.some((ms) => !Number.isInteger(ms) || ms < 0)) throw new Error('--stills takes music times in ms');
  return options;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.json': 'application/json', '.svg': 'image/svg+xml' };

// A static file server on 127.0.0.1 and a free port.
function serve(site) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = normalize(join(site, path === '/' ? 'index.html' : path));
    try {
      if (!file.startsWith(site) || !statSync(file).isFile()) throw new Error('no file');
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
      response.end(readFileSync(file));
    } catch (e) {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// An RGBA picture, bottom row first (as GL reads it), as a PNG file's bytes.
function png(width, height, rgba) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'ascii');
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  const rows = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; ++y) {
    const source = (height - 1 - y) * width * 4;
    const row = y * (1 + width * 3);
    for (let x = 0; x < width; ++x) {
      rows[row + 1 + x * 3] = rgba[source + x * 4];
      rows[row + 2 + x * 3] = rgba[source + x * 4 + 1];
      rows[row + 3 + x * 3] = rgba[source + x * 4 + 2];
    }
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const failures = [];
  const server = await serve(options.site);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const gl = options.swiftshader ? ['--use-angle=swiftshader', '--enable-unsafe-swiftshader']
                                 : ['--use-angle=gl-egl', '--ignore-gpu-blocklist'];
  const browser = await puppeteer.launch({
    executablePath: options.chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--window-size=1024,768', ...gl],
  });
  let status = 0;
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => failures.push('page error: ' + e.message));
    page.on('console', (m) => {
      if (m.type() === 'error') failures.push('console error: ' + m.text());
      else console.log('  console: ' + m.text());
    });
    page.on('requestfailed', (r) => failures.push('request failed: ' + r.url() + ' ' + r.failure().errorText));
    page.on('response', (r) => { if (r.status() >= 400) failures.push('request ' + r.url() + ': HTTP ' + r.status()); });

    await page.goto(address, { waitUntil: 'load' });
    await page.waitForFunction(() => ['ready', 'failed'].includes(window.vxShow.state), { timeout: 60000 });
    const info = await page.evaluate(() => {
      const c = document.createElement('canvas').getContext('webgl2');
      const d = c.getExtension('WEBGL_debug_renderer_info');
      return { renderer: d ? c.getParameter(d.UNMASKED_RENDERER_WEBGL) : c.getParameter(c.RENDERER) };
    });
    console.log('browser-test: WebGL 2 on ' + info.renderer);
    if ((await page.evaluate(() => window.vxShow.state)) === 'failed') {
      throw new Error('the page failed: ' + await page.evaluate(() => window.vxShow.error));
    }
    const loadStart = Date.now();
    await page.click('#start');
    await page.waitForFunction(() => ['playing', 'failed'].includes(window.vxShow.state), { timeout: 120000 });
    console.log(`browser-test: content loaded and the program started in ${((Date.now() - loadStart) / 1000).toFixed(1)} s`);
    // The soundtrack starts after a moment's pause; then the frames are counted.
    await new Promise((r) => setTimeout(r, 2000));
    const first = await page.evaluate(() => ({ frames: window.vxShow.frames(), at: performance.now() }));
    await new Promise((r) => setTimeout(r, options.seconds * 1000));
    const last = await page.evaluate(() => ({ frames: window.vxShow.frames(), at: performance.now(),
      state: window.vxShow.state, audio: window.vxShow.audio,
      glError: Module.ctx ? Module.ctx.getError() : -1 }));
    const seconds = (last.at - first.at) / 1000;
    const frames = last.frames - first.frames;
    console.log(`browser-test: ${frames} frames in ${seconds.toFixed(1)} s: ${(frames / seconds).toFixed(1)} fps; ` +
                `sound ${last.audio}`);
    if (last.state !== 'playing') failures.push('the show is no longer playing after ' + options.seconds + ' s: ' + last.state);
    if (frames < seconds) failures.push(`only ${frames} frames in ${seconds.toFixed(1)} s`);
    if (last.glError !== 0) failures.push('WebGL error ' + last.glError);

    // Stills through the test hook.
    if (options.stills.length && options.stillsOut) mkdirSync(options.stillsOut, { recursive: true });
    for (const ms of options.stills) {
      const still = await page.evaluate((ms) => {
        const address = Module._vx_draw_still(ms, 640, 480);
        if (!address) return null;
        return { pixels: Array.from(Module.HEAPU8.subarray(address, address + 640 * 480 * 4)),
                 glError: Module.ctx.getError() };
      }, ms);
      if (!still) { failures.push(`the test hook drew no still at ${ms} ms`); continue; }
      if (still.glError !== 0) failures.push(`WebGL error ${still.glError} drawing the still at ${ms} ms`);
      if (options.stillsOut) {
        const file = join(options.stillsOut, `${ms}.png`);
        writeFileSync(file, png(640, 480, still.pixels));
        console.log('browser-test: still ' + file);
      }
    }
    console.log(`browser-test: summary: frames=${frames} seconds=${seconds.toFixed(1)} fps=${(frames / seconds).toFixed(1)} ` +
                `renderer="${info.renderer}" sound=${last.audio}`);
  } catch (e) {
    failures.push(e.message);
  } finally {
    await browser.close();
    server.close();
  }
  for (const f of failures) console.error('browser-test: FAILED: ' + f);
  if (failures.length) status = 1;
  console.log(`${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
  process.exit(status);
}

main().catch((e) => {
  console.error('browser-test: ' + e.message);
  process.exit(2);
});
