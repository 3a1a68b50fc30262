// A network of its own for an app under test. The test build talks to the
// backend at a fixed loopback port, where the test run's shared emulator
// answers. A journey that needs to take the backend away (stop it, start it
// again) runs WebKitWebDriver, and with it the app, in a separate network
// namespace whose loopback holds only what the journey puts there: the
// app's backend port leads to an emulator the journey owns, while the shared
// emulator on the same port number outside stays untouched for the others.
//
//   const net = await privateNetwork({ backendPort });   // the port the app talks to
//   net.backendTo(emulator.port);     // the app reaches this emulator (outside)
//   net.backendTo(null);              // the app's connections are dropped
//   const app = await startApp({ display, network: net });
//   await net.stop();
//
// Both sides meet through Unix sockets in a temporary folder (the file
// system is shared, the loopback is not): connections to the backend port
// inside go out to the emulator, and the driver's port inside is reached
// from the test through a loopback port outside. Needs `unshare` and
// `nsenter` (util-linux) and `ip` (iproute2); without root, user namespaces.
import { spawn, execFileSync } from "node:child_process";
import { once } from "node:events";
import { readFileSync } from "node:fs";
import { createConnection, createServer } from "node:net";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { BUILD, stopChild, tempDir } from "./webdriver.mjs";

const SELF = fileURLToPath(import.meta.url);
const INWARD = "inward.sock";
const OUTWARD = "outward.sock";

/** The loopback port of the backend address the test build was built with (its effective settings). */
export function appBackendPort() {
  const settings = JSON.parse(readFileSync(join(BUILD, "build-settings.json"), "utf8"));
  return Number(new URL(settings.projectUrl).port);
}

/** Pipes two sockets into each other: an end is passed on, a failure of either ends both at once. */
function join2(a, b) {
  a.pipe(b);
  b.pipe(a);
  const fail = () => {
    a.destroy();
    b.destroy();
  };
  a.on("error", fail);
  b.on("error", fail);
}

async function listening(server, ...where) {
  server.listen(...where);
  await once(server, "listening");
  return server;
}

/**
 * Starts the namespace. `backendPort` is the loopback port the app talks to;
 * until backendTo() names an emulator, its connections are dropped.
 */
export async function privateNetwork({ backendPort }) {
  const dir = tempDir("kg-net-");
  const asRoot = process.getuid?.() === 0;
  // Root needs no user namespace; anyone else maps themselves to root in one,
  // which owns the new network namespace.
  const namespaces = asRoot ? ["--net"] : ["--net", "--map-root-user"];
  const holder = spawn("unshare", [...namespaces, process.execPath, SELF, "--inside", dir, String(backendPort)], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let holderOutput = "";
  holder.stderr.on("data", (d) => (holderOutput += d));
  const ready = new Promise((resolve, reject) => {
    holder.stdout.on("data", (d) => {
      holderOutput += d;
      if (holderOutput.includes("ready\n")) resolve();
    });
    holder.once("exit", (code) => reject(new Error(`the private network did not start (${code}): ${holderOutput}`)));
  });
  await ready;

  // Connections from inside to the backend port arrive here.
  let target = null;
  const outward = await listening(
    createServer((inside) => {
      if (target === null) return inside.destroy();
      const emulator = createConnection({ host: "127.0.0.1", port: target });
      join2(inside, emulator);
    }),
    join(dir, OUTWARD),
  );

  const exposed = [];
  const enter = asRoot ? ["--net"] : ["--net", "--user", "--preserve-credentials"];

  return {
    /** The emulator port outside that the app's backend port leads to; null drops its connections. */
    backendTo(port) {
      target = port;
    },
    /** Starts a program inside the namespace (same options as child_process.spawn). */
    spawn(command, args, options) {
      return spawn("nsenter", [`--target=${holder.pid}`, ...enter, command, ...args], options);
    },
    /** An address outside for a loopback port inside: `http://127.0.0.1:<port>`. */
    async reach(insidePort) {
      const server = await listening(
        createServer((outside) => {
          const bridge = createConnection(join(dir, INWARD));
          bridge.write(`${insidePort}\n`);
          join2(outside, bridge);
        }),
        0,
        "127.0.0.1",
      );
      exposed.push(server);
      return `http://127.0.0.1:${server.address().port}`;
    },
    async stop() {
      for (const server of [...exposed, outward]) server.close();
      await stopChild(holder);
    },
  };
}

// ---- Inside the namespace --------------------------------------------------------

/** Holds the namespace: brings its loopback up and serves both bridges until ended. */
async function hold(dir, backendPort) {
  execFileSync("ip", ["link", "set", "lo", "up"]);
  // From outside: the first line names the port inside, the rest is the stream.
  await listening(
    createServer((outside) => {
      let head = Buffer.alloc(0);
      const onData = (chunk) => {
        head = Buffer.concat([head, chunk]);
        const newline = head.indexOf(10);
        if (newline < 0) return;
        outside.off("data", onData);
        outside.pause();
        const port = Number(head.subarray(0, newline).toString());
        const inside = createConnection({ host: "127.0.0.1", port });
        const rest = head.subarray(newline + 1);
        if (rest.length) inside.write(rest);
        join2(outside, inside);
        outside.resume();
      };
      outside.on("data", onData);
      outside.on("error", () => outside.destroy());
    }),
    join(dir, INWARD),
  );
  // The app's backend port: every connection goes out to the test.
  await listening(
    createServer((app) => join2(app, createConnection(join(dir, OUTWARD)))),
    backendPort,
    "127.0.0.1",
  );
  process.stdout.write("ready\n");
  process.on("SIGTERM", () => process.exit(0));
}

if (process.argv[1] === SELF && process.argv[2] === "--inside") {
  hold(process.argv[3], Number(process.argv[4])).catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
