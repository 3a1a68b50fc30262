// Every filter operator of the REST API, plain and with "not.", over HTTP
// against the demo data: the rows each returns must be the rows the same
// condition selects in SQL, read through psql from the emulator's own
// database. Operators the emulator does not implement are refused as the
// service refuses an unknown one (400 PGRST100), not approximated.
import { before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { api, sharedEmulator } from "./helpers.mjs";

let shared;

function psql(sql) {
  const env = { ...process.env, PGPASSFILE: join(shared.dataDir, "keys", "pgpass") };
  delete env.PGPASSWORD;
  const r = spawnSync("psql", [`host=${join(shared.dataDir, "run")} port=5432 user=postgres dbname=postgres`, "-w", "-X", "-At", "-v", "ON_ERROR_STOP=1", "-c", sql], {
    env,
    encoding: "utf8",
  });
  assert.equal(r.status, 0, `psql: ${r.stderr}`);
  return r.stdout.split("\n").filter((l) => l !== "");
}

const sqlText = (v) => `'${v.replaceAll("'", "''")}'`;

// The ids a filter returns over HTTP, read with the service key so that no
// policy narrows them.
async function idsOver(table, key, value) {
  const r = await api(shared.url, {
    path: `/rest/v1/${table}`,
    query: [["select", "id"], [key, value]],
    headers: { apikey: shared.serviceKey },
    token: shared.serviceKey,
  });
  assert.equal(r.status, 200, `${key}=${value}: ${r.text}`);
  return r.json.map((row) => row.id).sort();
}

const idsInSql = (table, where) => psql(`select id from public.${table} where ${where}`).sort();

// Values taken from the demo data, so that each case tells its operator
// from its neighbours: an amount that occurs (gt and gte differ), a name
// pattern that matches in one letter case only (like and ilike differ).
const v = {};

before(async () => {
  shared = await sharedEmulator();
  assert.ok(shared.serviceKey, `the service key ${shared.dataDir}/keys/service_key cannot be read`);
  [v.amount] = psql("select amount from public.ingredients where amount is not null group by amount order by count(*) desc, amount limit 1");
  [v.unit, v.otherUnit] = psql("select unit from public.ingredients where unit is not null group by unit order by count(*) desc, unit limit 2");
  // A lower-case piece of a name that also starts another name in capitals.
  [v.piece] = psql(`select lower(substr(a.name, 1, 4)) from public.ingredients a
    where exists (select from public.ingredients b where b.name like '%' || lower(substr(a.name, 1, 4)) || '%')
      and substr(a.name, 1, 1) <> lower(substr(a.name, 1, 1))
    group by 1 order by 1 limit 1`);
  [v.name] = psql("select name from public.ingredients order by name limit 1");
  assert.ok(v.amount && v.unit && v.otherUnit && v.piece && v.name, `demo data for the filters: ${JSON.stringify(v)}`);
});

// [operator, table, column, value over HTTP, the same condition in SQL]
const CASES = [
  ["eq", "ingredients", "amount", () => v.amount, () => `amount = ${v.amount}`],
  ["neq", "ingredients", "amount", () => v.amount, () => `amount <> ${v.amount}`],
  ["gt", "ingredients", "amount", () => v.amount, () => `amount > ${v.amount}`],
  ["gte", "ingredients", "amount", () => v.amount, () => `amount >= ${v.amount}`],
  ["lt", "ingredients", "amount", () => v.amount, () => `amount < ${v.amount}`],
  ["lte", "ingredients", "amount", () => v.amount, () => `amount <= ${v.amount}`],
  ["eq", "ingredients", "name", () => v.name, () => `name = ${sqlText(v.name)}`],
  ["like", "ingredients", "name", () => `*${v.piece}*`, () => `name like ${sqlText(`%${v.piece}%`)}`],
  ["ilike", "ingredients", "name", () => `*${v.piece}*`, () => `name ilike ${sqlText(`%${v.piece}%`)}`],
  ["like", "ingredients", "name", () => `${v.name.slice(0, 2)}*`, () => `name like ${sqlText(`${v.name.slice(0, 2)}%`)}`],
  ["is", "ingredients", "unit", () => "null", () => "unit is null"],
  ["is", "ingredients", "unit", () => "not_null", () => "unit is not null"],
  ["is", "invitation_codes", "is_active", () => "true", () => "is_active is true"],
  ["is", "invitation_codes", "is_active", () => "false", () => "is_active is false"],
  ["is", "invitation_codes", "is_active", () => "unknown", () => "is_active is unknown"],
  ["in", "ingredients", "unit", () => `(${v.unit},"${v.otherUnit}")`, () => `unit in (${sqlText(v.unit)}, ${sqlText(v.otherUnit)})`],
  ["in", "ingredients", "unit", () => "()", () => "false"],
];

describe("filter operators over HTTP", () => {
  for (const [op, table, column, value, where] of CASES) {
    for (const negate of [false, true]) {
      const form = `${negate ? "not." : ""}${op}`;
      it(`${table}?${column}=${form}.… returns the rows of the same condition in SQL`, async () => {
        const sql = negate ? `not (${where()})` : where();
        const want = idsInSql(table, sql);
        const got = await idsOver(table, column, `${form}.${value()}`);
        assert.deepEqual(got, want, `${column}=${form}.${value()} against ${sql}`);
      });
    }
  }

  it("the chosen values tell neighbouring operators apart", async () => {
    const count = (table, where) => idsInSql(table, where).length;
    assert.notEqual(count("ingredients", `amount > ${v.amount}`), count("ingredients", `amount >= ${v.amount}`));
    assert.notEqual(count("ingredients", `amount < ${v.amount}`), count("ingredients", `amount <= ${v.amount}`));
    assert.notEqual(count("ingredients", `name like '%${v.piece}%'`), count("ingredients", `name ilike '%${v.piece}%'`));
    assert.ok(count("ingredients", "unit is null") > 0 && count("ingredients", "unit is not null") > 0);
    assert.ok(count("invitation_codes", "is_active") > 0 && count("invitation_codes", "not is_active") > 0);
  });

  it("refuses operators it does not implement, and malformed ones, with 400 PGRST100", async () => {
    const refused = [
      "cs.{a}", "cd.{a}", "ov.{a}", "sl.(1,2)", "sr.(1,2)", "nxl.(1,2)", "nxr.(1,2)", "adj.(1,2)",
      "fts.salz", "plfts.salz", "phfts.salz", "wfts.salz", "match.^S", "imatch.^s", "isdistinct.x",
      "eq(any).{Salz,Mehl}", "like(all).{S*,*z}", "not.not.eq.Salz", "not.Salz", "Eq.Salz", "eq", "is.maybe", "in.Salz", "gl.1",
    ];
    for (const value of refused) {
      const r = await api(shared.url, { path: "/rest/v1/ingredients", query: [["select", "id"], ["name", value]] });
      assert.equal(r.status, 400, `name=${value}: ${r.text}`);
      assert.equal(r.json.code, "PGRST100", `name=${value}: ${r.text}`);
      assert.match(r.json.message, /failed to parse filter/, `name=${value}`);
    }
  });
});
