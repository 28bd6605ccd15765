// What the console's test runs against: a real trazzle-exchange over the private database that
// scripts/exchange-dev --database-only started (TRAZZLE_DATABASE_URL), Debian's nginx in front
// serving the page with the deployed site's own /moderation/ block, and the archives and
// records the API takes, made here byte by byte.
import { spawn, execFile } from 'node:child_process';
import { once } from 'node:events';
import { chmodSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '../../..');
export const pageDir = path.join(repo, 'web/moderation/page');
const deployedPage = '/usr/share/trazzle-exchange/moderation/';
const run = promisify(execFile);

export async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

// Waits until check() is true, at most seconds; false when it never was.
export async function waitFor(check, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await check().catch(() => false)) return true;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}

// A child process that is ended, and waited for, by stop().
class Child {
  constructor(command, args, options, logFile) {
    this.log = '';
    this.process = spawn(command, args, { ...options, stdio: ['ignore', 'pipe', 'pipe'] });
    this.exited = once(this.process, 'exit');
    const keep = (chunk) => {
      this.log += chunk;
      if (this.log.length > 1 << 20) this.log = this.log.slice(-(1 << 19));
    };
    this.process.stdout.on('data', keep);
    this.process.stderr.on('data', keep);
    this.logFile = logFile;
  }

  running() {
    return this.process.exitCode === null && this.process.signalCode === null;
  }

  async stop(signal = 'SIGTERM') {
    if (this.running()) this.process.kill(signal);
    await this.exited;
    if (this.logFile) writeFileSync(this.logFile, this.log);
  }
}

export function exchangeBinary() {
  const binary = process.env.TRAZZLE_EXCHANGE_BINARY ||
                 path.join(repo, 'build/server/server/trazzle-exchange');
  return binary;
}

function databaseUrl() {
  const url = process.env.TRAZZLE_DATABASE_URL;
  if (!url) throw new Error('TRAZZLE_DATABASE_URL is not set: run under scripts/exchange-dev --database-only');
  return url;
}

export async function startServer(dir) {
  mkdirSync(path.join(dir, 'blobs'), { recursive: true });
  const port = await freePort();
  const server = new Child(exchangeBinary(),
    ['--listen', `127.0.0.1:${port}`, '--blob-dir', path.join(dir, 'blobs'), '--max-signups', '1000'],
    { env: { ...process.env, TRAZZLE_DATABASE_URL: databaseUrl() } }, path.join(dir, 'server.log'));
  const up = await waitFor(async () => {
    if (!server.running()) throw new Error('the server ended');
    return server.log.includes('listening on');
  }, 30);
  if (!up) {
    await server.stop();
    throw new Error(`trazzle-exchange did not start:\n${server.log}`);
  }
  server.port = port;
  return server;
}

// trazzle-exchange admin ... on the server's database, as on the server's machine.
export async function admin(...args) {
  const { stdout } = await run(exchangeBinary(), ['admin', ...args], {
    env: { ...process.env, TRAZZLE_DATABASE_URL: databaseUrl() },
    timeout: 30000,
  });
  return stdout;
}

// The deployed site's "location /moderation/" block, serving this worktree's page instead.
export function moderationLocation() {
  const site = readFileSync(path.join(repo, 'deploy/nginx-exchange.conf.in'), 'utf8');
  const match = /^( *)location \/moderation\/ \{\n[\s\S]*?^\1\}\n/m.exec(site);
  if (!match) throw new Error('deploy/nginx-exchange.conf.in has no "location /moderation/" block');
  if (!match[0].includes(`alias ${deployedPage};`))
    throw new Error(`the /moderation/ block of deploy/nginx-exchange.conf.in serves no ${deployedPage}`);
  return match[0].replace(`alias ${deployedPage};`, `alias ${pageDir}/;`);
}

// nginx on a free loopback port: the console's block, and /v1/ passed to the server.
export async function startNginx(dir, upstreamPort) {
  const own = path.join(dir, 'nginx');
  mkdirSync(path.join(own, 'tmp'), { recursive: true });
  // nginx started as root works as another user, which must reach its temporary folders.
  chmodSync(dir, 0o755);
  chmodSync(own, 0o777);
  chmodSync(path.join(own, 'tmp'), 0o777);
  const port = await freePort();
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((kind) => `  ${kind}_temp_path ${own}/tmp/${kind};`).join('\n');
  const conf = `worker_processes 1;
pid ${own}/nginx.pid;
error_log ${own}/error.log;
events { worker_connections 256; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log off;
${temp}
  server {
    listen 127.0.0.1:${port};
    client_max_body_size 64k;
    location /v1/ {
      proxy_pass http://127.0.0.1:${upstreamPort};
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header X-Forwarded-For $remote_addr;
    }
${moderationLocation()}
    location / {
      return 404;
    }
  }
}
`;
  writeFileSync(path.join(own, 'nginx.conf'), conf);
  const nginx = new Child('/usr/sbin/nginx',
    ['-p', `${own}/`, '-c', path.join(own, 'nginx.conf'), '-e', path.join(own, 'error.log'),
     '-g', 'daemon off;'], {}, null);
  const up = await waitFor(async () => {
    if (!nginx.running()) throw new Error('nginx ended');
    return (await fetch(`http://127.0.0.1:${port}/v1/health`)).status === 200;
  }, 20);
  if (!up) {
    await nginx.stop('SIGQUIT');
    throw new Error(`nginx did not start:\n${nginx.log}\n${readFileSync(path.join(own, 'error.log'), 'utf8')}`);
  }
  nginx.port = port;
  nginx.origin = `http://127.0.0.1:${port}`;
  return nginx;
}

// ---- archives and records, as the exchange takes them

function u32(n) {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(n >>> 0);
  return b;
}

// An .ozf archive of the given members ({ name, contents }), each gzip-compressed.
export function archiveOf(members) {
  const parts = [u32(9), Buffer.from([1]), u32(1)];
  let total = 0;
  for (const { name, contents } of members) {
    const data = zlib.gzipSync(contents);
    const nameBytes = Buffer.from(name, 'latin1');
    parts.push(u32(25 + nameBytes.length + 1), Buffer.from([2]), u32(data.length),
               u32(contents.length), u32(0), u32(0), u32(0x20), nameBytes, Buffer.from([0]), data);
    total += contents.length;
  }
  const length = parts.reduce((n, p) => n + p.length, 0) + 21;
  parts.push(u32(21), Buffer.from([3]), u32(members.length), u32(total), u32(21), u32(length));
  return Buffer.concat(parts);
}

// The raw form ("OMD1") of a record of text values, each with its terminating zero.
export function rawRecord(values) {
  const entries = Object.entries(values).map(([key, value]) => {
    const k = Buffer.from(key, 'latin1');
    const v = Buffer.concat([Buffer.from(value, 'latin1'), Buffer.from([0])]);
    return Buffer.concat([u32(k.length), k, u32(v.length), v]);
  });
  const body = Buffer.concat(entries);
  return Buffer.concat([Buffer.from('OMD1'), u32(12 + body.length), u32(entries.length), body]);
}

// A small BMP of width x height, 24 bits, painted by colour(x, y) -> [r, g, b].
export function bitmap(width, height, colour) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const pixels = Buffer.alloc(row * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b] = colour(x, y);
      const at = (height - 1 - y) * row + x * 3;
      pixels[at] = b;
      pixels[at + 1] = g;
      pixels[at + 2] = r;
    }
  }
  const header = Buffer.alloc(54);
  header.write('BM', 0, 'latin1');
  header.writeUInt32LE(54 + pixels.length, 2);
  header.writeUInt32LE(54, 10);
  header.writeUInt32LE(40, 14);
  header.writeInt32LE(width, 18);
  header.writeInt32LE(height, 22);
  header.writeUInt16LE(1, 26);
  header.writeUInt16LE(24, 28);
  header.writeUInt32LE(pixels.length, 34);
  return Buffer.concat([header, pixels]);
}

// ---- the API, straight to a server or through nginx

export class Api {
  constructor(origin) {
    this.origin = origin;
  }

  async send(method, target, { body, token, type } = {}) {
    const headers = {};
    if (token) headers.Authorization = `Bearer ${token}`;
    let payload;
    if (Buffer.isBuffer(body)) {
      payload = body;
      headers['Content-Type'] = type || 'application/octet-stream';
    } else if (body !== undefined) {
      payload = JSON.stringify(body);
      headers['Content-Type'] = 'application/json';
    }
    const response = await fetch(this.origin + target, { method, headers, body: payload });
    const text = await response.text();
    let json = null;
    try {
      json = text ? JSON.parse(text) : null;
    } catch {
      json = null;
    }
    return { status: response.status, headers: response.headers, text, json };
  }

  async expect(status, method, target, options) {
    const reply = await this.send(method, target, options);
    if (reply.status !== status)
      throw new Error(`${method} ${target}: ${reply.status} (wanted ${status}) ${reply.text}`);
    return reply.json;
  }

  async newAccount(name, password) {
    await this.expect(201, 'POST', '/v1/accounts', { body: { name, password } });
    return this.signIn(name, password);
  }

  async signIn(name, password) {
    const session = await this.expect(201, 'POST', '/v1/sessions', { body: { name, password } });
    return { name, password, token: session.token };
  }

  // Uploads the archive and puts the file under name with the record's values.
  async putFile(account, name, members, values) {
    const blob = await this.expect(201, 'POST', '/v1/blobs',
                                   { body: archiveOf(members), token: account.token });
    const record = rawRecord(values).toString('base64');
    return this.expect(201, 'PUT', `/v1/files/${encodeURIComponent(name)}`,
                       { body: { record, archive: blob.digest }, token: account.token });
  }

  async report(account, name, reason, text) {
    return this.expect(201, 'POST', `/v1/files/${encodeURIComponent(name)}/reports`,
                       { body: { reason, text }, token: account.token });
  }

  async listedNames(token) {
    const names = [];
    let cursor = null;
    do {
      const query = `?limit=100${cursor ? `&cursor=${encodeURIComponent(cursor)}` : ''}`;
      const page = await this.expect(200, 'GET', `/v1/files${query}`, { token });
      names.push(...page.files.map((f) => f.name));
      cursor = page.next;
    } while (cursor);
    return names;
  }
}
