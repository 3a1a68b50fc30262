#!/usr/bin/env node
// Benchmark helper: serves a built interface over loopback HTTP the way the
// app's asset handler serves it on its own scheme (every unknown path gives
// the start document; documents carry the app's content policy with the
// start script's hash), so that a browser can show the same interface
// beside the app. Also serves /bare.html, the one orange element of the
// bare engine window. For benchmarks only: the shipped app never talks
// HTTP to its interface.
//
//   serve-interface.mjs <interface folder> <logo folder> <backend origin pattern>
//
// Listens on a free loopback port and prints "port=<n>" once it does.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, relative } from "node:path";

const [uiFolder, logoFolder, backend] = process.argv.slice(2);
if (!uiFolder || !logoFolder || !backend) {
  console.error("usage: serve-interface.mjs <interface folder> <logo folder> <backend origin pattern>");
  process.exit(2);
}

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".json": "application/json",
  ".wasm": "application/wasm",
};
const files = new Map();
const addFolder = (folder) => {
  for (const name of readdirSync(folder, { recursive: true })) {
    const file = join(folder, String(name));
    if (statSync(file).isFile()) files.set("/" + relative(folder, file).split("\\").join("/"), readFileSync(file));
  }
};
addFolder(uiFolder);
// The logos the app embeds: every logo-*.png of the assets folder.
for (const logo of readdirSync(logoFolder).filter((name) => /^logo-.*\.png$/.test(name))) {
  files.set("/" + logo, readFileSync(join(logoFolder, logo)));
}
files.set(
  "/bare.html",
  Buffer.from(
    '<!doctype html><html lang="de"><meta charset="utf-8"><title>Kellenglanz</title>' +
      '<div style="width:160px;height:40px;margin:24px;background:#FF8800"></div></html>',
  ),
);

const index = files.get("/index.html")?.toString();
const script = index?.match(/<script[^>]*\ssrc="([^"]+)"/)?.[1];
if (!script || !files.has(script)) {
  console.error(`no start document with a built-in script in ${uiFolder}`);
  process.exit(1);
}
const hash = `'sha256-${createHash("sha256").update(files.get(script)).digest("base64")}'`;
const policy =
  `default-src 'self'; script-src 'self' 'wasm-unsafe-eval' ${hash}; connect-src 'self' ${backend}; ` +
  `img-src 'self' ${backend} blob: data:; style-src 'self' 'unsafe-inline'`;

const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, "http://x").pathname).replace(/(.)\/$/, "$1");
  const found = files.has(path) ? path : files.has(path + ".html") ? path + ".html" : "/index.html";
  const type = TYPES[extname(found)] ?? "application/octet-stream";
  const headers = { "Content-Type": type, "Cache-Control": "no-store" };
  if (type === "text/html") headers["Content-Security-Policy"] = policy;
  response.writeHead(200, headers);
  response.end(files.get(found));
});
server.listen(0, "127.0.0.1", () => console.log(`port=${server.address().port}`));
process.on("SIGTERM", () => server.close(() => process.exit(0)));
