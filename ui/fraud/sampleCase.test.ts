// The sample case's three statements through the importers: the bKash
// statements give the shared transfer one Trx Id (and no id twice for
// different transactions), the pool counts that transfer once, and the rules
// find the planted money chain.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { parseBkashExcelFile, parseNagadExcelFile, type BkashRecord, type NagadRecord } from '../mobile_money';
import { summariseMfsPool } from './crossOperator';
import { normalizeMfsTransactions, poolFigures, runFraudRules } from './mfsTransactions';

const top = resolve(__dirname, '..', '..');
const samples = join(top, 'samples', 'mobile_money');
const sample = (name: string) => new File([readFileSync(join(samples, name))], name);
const withFile = <R extends { sourceFileId: string }>(records: R[], id: string) => records.map((r) => ({ ...r, sourceFileId: id }));

let nagad: NagadRecord[] = [];
let karim: BkashRecord[] = [];
let jamal: BkashRecord[] = [];

beforeAll(async () => {
  if (!existsSync(join(top, 'samples', 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  nagad = withFile((await parseNagadExcelFile(sample('Nagad_Statement_01711223344.xlsx'))).records, 'n');
  karim = withFile((await parseBkashExcelFile(sample('bKash_Statement_01819556677.xlsx'))).records, 'k');
  jamal = withFile((await parseBkashExcelFile(sample('bKash_Statement_01713667788.xlsx'))).records, 'j');
}, 60_000);

describe('sample case statements', () => {
  it('write one Trx Id per transaction: only the transfer between the two holders is in both', () => {
    const karimIds = new Set(karim.map((r) => r.trxId));
    const shared = jamal.filter((r) => karimIds.has(r.trxId));
    expect(shared.map((r) => [r.sender, r.receiver, r.transactedAmount])).toEqual([['01819556677', '01713667788', 24_000]]);
    expect(new Set([...karim, ...jamal].map((r) => r.trxId)).size).toBe(karim.length + jamal.length - 1);
  });

  it('pool the shared transfer once and find the planted chain', () => {
    const pool = normalizeMfsTransactions([...karim, ...jamal], nagad, []);
    const rows = nagad.length + karim.length + jamal.length;
    const figures = poolFigures(pool);
    expect([figures.transfers, figures.pairedTransfers, figures.statementRows]).toEqual([rows - 1, 1, rows]);
    const rowTotal = [...nagad.map((r) => r.TXN_AMT ?? 0), ...karim.map((r) => r.transactedAmount), ...jamal.map((r) => r.transactedAmount)].reduce((a, b) => a + b, 0);
    expect(summariseMfsPool(pool).totalAmount).toBe(rowTotal - 24_000);
    const chain = runFraudRules(pool).filter((s) => s.ruleId === 'pass_through');
    expect(chain.map((s) => [s.severity, s.accounts])).toEqual([['High', ['01711223344', '01819556677', '01713667788', '01911000777']]]);
  });
});
