// The macOS layer's compile check (tests/macos/compile): it passes on the
// layer as it is, and it fails, with the compiler's diagnostic of the kind,
// on a copy of the shell's sources with one planted fault each.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "..", "..");
const check = join(here, "compile");
const layer = "platform/cocoa/cocoa_application.mm";

function compile(shellDir) {
  const r = spawnSync(check, shellDir ? [shellDir] : [], { encoding: "utf8" });
  return { status: r.status, output: `${r.stdout}${r.stderr}` };
}

test("the macOS layer compiles as it is", () => {
  const r = compile();
  assert.equal(r.status, 0, r.output);
});

// Each fault replaces one line of the layer (in `file`, or else in the
// application's file) by a faulty one; `expect` is the diagnostic the
// compiler must stop on.
const faults = [
  {
    name: "a method the class does not have",
    from: "[s->window makeKeyAndOrderFront:nil];",
    to: "[s->window makeKeyAndOrderFrontRegardless:nil];",
    expect: /error: no visible @interface for 'NSWindow' declares the selector 'makeKeyAndOrderFrontRegardless:'/,
  },
  {
    name: "a method the protocol does not have",
    from: "[task didFinish];",
    to: "[task didFinishLoading];",
    expect: /error: no known instance method for selector 'didFinishLoading'/,
  },
  {
    name: "a selector nothing declares",
    file: "platform/cocoa/cocoa_print.mm",
    from: "@selector(printOperationDidRun:success:contextInfo:)",
    to: "@selector(printOperationDidRun:succeeded:contextInfo:)",
    expect: /error: undeclared selector 'printOperationDidRun:succeeded:contextInfo:' \[-Werror,-Wundeclared-selector\]/,
  },
  {
    name: "a pointer of the wrong class",
    from: "NSURL* url = task.request.URL;",
    to: "NSURL* url = task.request;",
    expect: /error: cannot initialize a variable of type 'NSURL \*__strong' with an rvalue of type 'NSURLRequest \*'/,
  },
  {
    name: "an Objective-C object where the C++ side takes a string",
    from: "_setup->serve(utf8(url.absoluteString))",
    to: "_setup->serve(url.absoluteString)",
    expect: /error: no matching function for call to object of type 'const std::function<Response \(const std::string &\)>'/,
  },
  {
    name: "a call of a function nothing declares",
    from: "std::memcpy(rep.bitmapData,",
    to: "copyBytes(rep.bitmapData,",
    expect: /error: use of undeclared identifier 'copyBytes'/,
  },
  {
    name: "a method without its return",
    from: "applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {\n  return YES;\n}",
    to: "applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {\n}",
    expect: /error: non-void function does not return a value \[-Werror,-Wreturn-type\]/,
  },
  {
    name: "a format string that does not match its argument",
    file: "platform/cocoa/cocoa_log.mm",
    from: '"%{public}s", text.c_str()',
    to: '"%{public}s", text.size()',
    expect: /error: format specifies type 'char \*' but the argument has type .*\[-Werror,-Wformat\]/,
  },
  {
    name: "a required protocol method left out",
    from: "- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {",
    to: "- (void)webView:(WKWebView*)webView stopSchemeTask:(id<WKURLSchemeTask>)task {",
    expect: /error: method 'webView:stopURLSchemeTask:' in protocol 'WKURLSchemeHandler' not implemented \[-Werror,-Wprotocol\]/,
  },
];

for (const fault of faults) {
  test(`the check stops on ${fault.name}`, () => {
    const copy = mkdtempSync(join(process.env.KG_TMP ?? tmpdir(), "macos-fault-"));
    try {
      cpSync(join(root, "shell"), copy, { recursive: true });
      const file = join(copy, fault.file ?? layer);
      const source = readFileSync(file, "utf8");
      assert.ok(source.includes(fault.from), `the layer no longer has the line to plant the fault in: ${fault.from}`);
      writeFileSync(file, source.replace(fault.from, fault.to));
      const r = compile(copy);
      assert.notEqual(r.status, 0, "the check passed a faulty layer");
      assert.match(r.output, fault.expect);
    } finally {
      rmSync(copy, { recursive: true, force: true });
    }
  });
}
