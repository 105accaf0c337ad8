// The IPDR sheet: its fields, operator spellings (table order matters for the
// containment step), kinds, grid titles and search use.
import type { FieldDescription, FieldKind, SourceDescription } from '../records/sourceDescription';
import type { IpdrRecord } from './ipdrRecord';

export type IpdrField = Exclude<keyof IpdrRecord & string, 'id' | 'sourceFileId' | 'fileName' | 'rowIndex'>;

const field = (
  name: IpdrField, kind: FieldKind, spellings: string[], opts: { titles?: string[]; search?: boolean; weight?: number } = {},
): FieldDescription<IpdrField> => ({
  field: name, kind, spellings, titles: opts.titles, title: spellings[0], grid: true, search: opts.search ?? false, weight: opts.weight ?? 1,
});

export const IPDR_DESCRIPTION: SourceDescription<IpdrField> = {
  fields: [
    field('publicIP', 'identifier', ['Public IP', 'publicip', 'public ip', 'nat ip'], { search: true }),
    field('publicPort', 'number', ['Public Port', 'publicport', 'public port']),
    field('natBeginTime', 'time', ['NAT Begin Time', 'natbegintime', 'nat begin time'], { weight: 0 }),
    field('natEndTime', 'time', ['NAT End Time', 'natendtime', 'nat end time'], { weight: 0 }),
    field('startTime', 'time', ['Start Time', 'starttime', 'start time', 'session start']),
    field('endTime', 'time', ['End Time', 'endtime', 'end time', 'session end']),
    field('imsi', 'identifier', ['IMSI', 'imsi'], { search: true }),
    field('msisdn', 'identifier', ['MSISDN', 'msisdn', 'subscriber'], { search: true }),
    field('imeisv', 'identifier', ['IMEISV', 'imeisv', 'imei'], { search: true }),
    field('msIP', 'identifier', ['MS IP', 'msip', 'ms ip', 'mobile ip'], { titles: ['private ip', 'source ip'], search: true }),
    field('msPort', 'number', ['MS Port', 'msport', 'ms port'], { titles: ['source port'] }),
    field('serverIP', 'identifier', ['Server IP', 'serverip', 'server ip', 'destination ip'], { titles: ['dest ip'], search: true }),
    field('serverPort', 'number', ['Server Port', 'serverport', 'server port'], { titles: ['destination port'] }),
    field('cgi', 'identifier', ['CGI', 'cgi'], { weight: 0 }),
    field('sai', 'identifier', ['SAI', 'sai'], { weight: 0 }),
    field('ecgi', 'identifier', ['ECGI', 'ecgi']),
    field('uplinkTrafficByte', 'number', ['Uplink Traffic(Byte)', 'uplink traffic(byte)', 'uplinktrafficbyte', 'uplink', 'upload'], { titles: ['uplink traffic', 'uplink bytes'] }),
    field('downlinkTrafficByte', 'number', ['Downlink Traffic(Byte)', 'downlink traffic(byte)', 'downlinktrafficbyte', 'downlink', 'download'], { titles: ['downlink traffic', 'downlink bytes'] }),
    field('categoryType', 'text', ['Category Type', 'categorytype', 'category']),
    field('applicationType', 'text', ['Application Type', 'applicationtype', 'application', 'app'], { search: true }),
    field('url', 'text', ['URL', 'url', 'website'], { titles: ['domain', 'host'], search: true }),
  ],
  requires: [['msIP', 'serverIP', 'publicIP', 'url'], ['uplinkTrafficByte', 'downlinkTrafficByte', 'serverPort', 'url']],
  // The grid leads with the session's ends and times, then the subscriber, the volume and what was used.
  gridOrder: [
    'publicIP', 'publicPort', 'serverIP', 'serverPort', 'startTime', 'endTime', 'natBeginTime', 'natEndTime', 'msisdn', 'imsi', 'imeisv',
    'uplinkTrafficByte', 'downlinkTrafficByte', 'applicationType', 'categoryType', 'url',
  ],
};
