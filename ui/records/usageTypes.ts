// Direction and kind of a CDR event, read from the operator's usage-type text
// (MOC, MTC, SMSMO, SMSMT and their many spellings). Callers that need one
// direction test the outgoing predicate before the incoming one.

type UsageCarrier = { USAGE_TYPE?: unknown } | string | null | undefined;

function usageText(value: UsageCarrier): string {
  const raw = typeof value === 'string' || value == null ? value : value.USAGE_TYPE;
  if (raw == null) return '';
  return String(raw).toUpperCase();
}

export function isIncomingCall(value: UsageCarrier): boolean {
  const t = usageText(value);
  if (!t) return false;
  return (
    t.includes('MTC') ||
    t.includes('VOICEIN') ||
    t.includes('CALL IN') ||
    t.includes('ICCALL') ||
    (t.includes('CALL') && t.includes('INC'))
  );
}

export function isOutgoingCall(value: UsageCarrier): boolean {
  const t = usageText(value);
  if (!t) return false;
  if (t.includes('MOC') || t === 'VOICE' || t.includes('VOICEOUT') || t.includes('CALL OUT') || t.includes('OGCALL')) {
    return true;
  }
  if (isIncomingCall(t)) return false;
  return (
    (t.includes('CALL') && !t.includes('MTC') && !t.includes('INC')) ||
    (t.includes('VOICE') && !t.includes('MTC') && !t.includes('INCOMING'))
  );
}

export function isOutgoingSMS(value: UsageCarrier): boolean {
  const t = usageText(value);
  if (!t) return false;
  return t.includes('SMSMO') || t === 'SMO' || (t.includes('SMS') && t.includes('OUT'));
}

export function isIncomingSMS(value: UsageCarrier): boolean {
  const t = usageText(value);
  if (!t) return false;
  return t.includes('SMSMT') || t === 'SMT' || (t.includes('SMS') && t.includes('IN'));
}

export function isCallUsage(value: UsageCarrier): boolean {
  const t = usageText(value);
  if (!t) return false;
  return isOutgoingCall(t) || isIncomingCall(t) || t.includes('CALL') || t.includes('VOICE');
}

export function isSMSUsage(value: UsageCarrier): boolean {
  const t = usageText(value);
  if (!t) return false;
  return isOutgoingSMS(t) || isIncomingSMS(t) || t.includes('SMS');
}
