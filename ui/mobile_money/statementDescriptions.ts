// The mobile-money statements read here (Nagad, bKash): their fields, the operators' English and
// Bengali spellings (table order matters for the containment step), kinds,
// grid titles and search use. The operators' own header row (the grid titles,
// but where a field says otherwise) is used when a statement has none.
import type { FieldDescription, FieldKind, SourceDescription } from '../records/sourceDescription';

export type NagadField = 'si' | 'TXN_DATE_TIME' | 'TXN_ID' | 'TXN_TYPE' | 'STATEMENT_FOR_ACC' | 'TXN_WITH_ACC' | 'CHANNEL' | 'REFERENCE' | 'TXN_TYPE_DR_CR' | 'TXN_AMT' | 'AVAILABLE_BLC_AFTER_TXN' | 'STATUS';
export type BkashField = 'sl' | 'trxId' | 'transactionDate' | 'trxType' | 'sender' | 'receiver' | 'receiverName' | 'reference' | 'transactedAmount' | 'fee' | 'balance';

function fieldMaker<F extends string>() {
  return (name: F, kind: FieldKind, title: string, spellings: string[], opts: { header?: string; search?: boolean; weight?: number } = {}): FieldDescription<F> => ({
    field: name, kind, spellings, title, header: opts.header, grid: true, search: opts.search ?? true, weight: opts.weight ?? 1,
  });
}

const nagad = fieldMaker<NagadField>();
export const NAGAD_DESCRIPTION: SourceDescription<NagadField> = {
  fields: [
    nagad('si', 'number', 'SI.', ['si', 'sl', 'slno', 'serialno', 'serialnumber', 'sl.', 'si.', 's.l', 's l', 'ক্রমিকনং']),
    nagad('TXN_DATE_TIME', 'time', 'TXN_DATE_TIME', ['txndatetime', 'transactiondatetime', 'datetime', 'dateandtime', 'date time', 'time', 'date', 'txn date time', 'লেনদেনেরসময়']),
    nagad('TXN_ID', 'identifier', 'TXN ID', ['txnid', 'transactionid', 'trxid', 'txno', 'transactionno', 'txn id', 'txn_id', 'লেনদেনআইডি']),
    nagad('TXN_TYPE', 'text', 'TXN TYPE', ['txntype', 'transactiontype', 'type', 'particulars', 'details', 'description', 'বিবরণ']),
    nagad('STATEMENT_FOR_ACC', 'identifier', 'STATEMENT_FOR_ACC', ['statementforacc', 'statementforaccount', 'accountnumber', 'accno', 'account no', 'statement for acc']),
    nagad('TXN_WITH_ACC', 'identifier', 'TXN_WITH_ACC', ['txnwithacc', 'transactionwithaccount', 'otherpartyaccount', 'tofromaccount', 'toaccount', 'fromaccount', 'txn with acc']),
    nagad('CHANNEL', 'text', 'CHANNEL', ['channel', 'মাধ্যম']),
    nagad('REFERENCE', 'text', 'REFERENCE', ['reference', 'remarks', 'narration', 'সূত্র']),
    nagad('TXN_TYPE_DR_CR', 'text', 'TXN_TYPE_DR_CR', ['txntypedrcr', 'drcr', 'debitcredit', 'creditdebit', 'transactioncategory', 'category', 'txn type dr cr', 'ডেবিটক্রেডিট']),
    nagad('TXN_AMT', 'amount', 'TXN_AMT', ['txnamt', 'transactionamount', 'amount', 'debitamount', 'creditamount', 'txn amt', 'টাকারপরিমাণ']),
    nagad('AVAILABLE_BLC_AFTER_TXN', 'amount', 'AVAILABLE_BLC_AFTER_TXN', ['availableblcaftertxn', 'availablebalanceaftertxn', 'availablebalance', 'balance', 'closingbalance', 'available blc after txn', 'অবশিষ্টব্যালেন্স']),
    nagad('STATUS', 'text', 'STATUS', ['status', 'transactionstatus', 'অবস্থা']),
  ],
  requires: [['TXN_ID', 'STATEMENT_FOR_ACC', 'TXN_TYPE_DR_CR'], ['TXN_DATE_TIME', 'TXN_AMT']],
};

const bkash = fieldMaker<BkashField>();
export const BKASH_DESCRIPTION: SourceDescription<BkashField> = {
  fields: [
    bkash('sl', 'number', 'SL', ['sl', 'ক্রমিক নং', 'ক্রমিক', 'si'], { search: false }),
    bkash('trxId', 'identifier', 'Trx ID', ['trx id', 'transaction id', 'ট্রানজেকশন আইডি'], { header: 'Trx Id' }),
    bkash('transactionDate', 'time', 'Transaction Date', ['transaction date', 'date time', 'লেনদেনের সময়', 'তারিখ ও সময়'], { search: false }),
    bkash('trxType', 'text', 'Trx Type', ['trx type', 'transaction type', 'type', 'particulars', 'লেনদেনের বিবরণ']),
    bkash('sender', 'identifier', 'Sender', ['sender', 'প্রেরক']),
    bkash('receiver', 'identifier', 'Receiver', ['receiver', 'প্রাপক']),
    bkash('receiverName', 'text', 'Receiver Name', ['receiver name']),
    bkash('reference', 'text', 'Reference', ['reference', 'ref', 'রেফারেন্স']),
    bkash('transactedAmount', 'amount', 'Transacted Amount', ['transacted amount', 'amount', 'টাকার পরিমাণ', 'পরিমাণ'], { search: false }),
    bkash('fee', 'amount', 'Fee', ['fee', 'ফি'], { search: false }),
    bkash('balance', 'amount', 'Balance', ['balance', 'বর্তমান ব্যালেন্স', 'ব্যালেন্স'], { search: false }),
  ],
  requires: [['trxId', 'transactedAmount'], ['transactionDate', 'sender', 'receiver']],
};
