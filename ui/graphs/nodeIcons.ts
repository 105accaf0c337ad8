// White line drawings put on a node as its base icon. Data URLs, so the
// graph library draws them without a request and the page policy allows them.

export const NODE_ICONS = [
  ['phone', 'Mobile'],
  ['bank', 'Bank'],
  ['sms', 'SMS'],
  ['mail', 'Mail'],
  ['male', 'Male'],
  ['female', 'Female'],
  ['suspect', 'Suspect'],
  ['police', 'Police'],
  ['robber', 'Robber'],
  ['courier', 'Courier'],
  ['car', 'Car'],
  ['motorcycle', 'Motorcycle'],
] as const;

export type NodeIconKey = (typeof NODE_ICONS)[number][0];

// 24 x 24 drawings, stroked in white.
const DRAWINGS: Record<NodeIconKey, string> = {
  phone: '<rect x="7" y="2" width="10" height="20" rx="2"/><path d="M11 18h2"/>',
  bank: '<path d="M3 9l9-6 9 6z"/><path d="M5 10v8M9.5 10v8M14.5 10v8M19 10v8M3 21h18"/>',
  sms: '<path d="M4 5h16v11H9l-5 4z"/><path d="M8 9h8M8 12h5"/>',
  mail: '<rect x="3" y="6" width="18" height="12" rx="1"/><path d="M3 7l9 6 9-6"/>',
  male: '<circle cx="10" cy="14" r="5"/><path d="M14 10l6-6M15 4h5v5"/>',
  female: '<circle cx="12" cy="9" r="5"/><path d="M12 14v7M9 18h6"/>',
  suspect: '<circle cx="12" cy="8" r="4"/><path d="M7 7h10"/><path d="M4 21c0-4 4-7 8-7s8 3 8 7"/>',
  police: '<path d="M12 2l8 3v6c0 5-3.5 9-8 11-4.5-2-8-6-8-11V5z"/><path d="M12 8v6M9 11h6"/>',
  robber: '<circle cx="12" cy="9" r="5"/><path d="M7 8h10v2H7z"/><path d="M4 21c1-4 4-6 8-6s7 2 8 6"/>',
  courier: '<path d="M3 7l9-4 9 4v10l-9 4-9-4z"/><path d="M3 7l9 4 9-4M12 11v10"/>',
  car: '<path d="M3 16v-4l2-5h14l2 5v4z"/><path d="M3 12h18"/><circle cx="7" cy="17" r="2"/><circle cx="17" cy="17" r="2"/>',
  motorcycle: '<circle cx="5" cy="17" r="3"/><circle cx="19" cy="17" r="3"/><path d="M5 17l5-7h5l4 7M10 10L8 7H6M15 10l1-3h3"/>',
};

const urls = new Map<string, string>();

/** The data URL of an icon's drawing; undefined for an unknown key. */
export function nodeIconUrl(key: string): string | undefined {
  if (!(key in DRAWINGS)) return undefined;
  let url = urls.get(key);
  if (!url) {
    const svg =
      '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="#ffffff" ' +
      `stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${DRAWINGS[key as NodeIconKey]}</svg>`;
    url = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
    urls.set(key, url);
  }
  return url;
}
