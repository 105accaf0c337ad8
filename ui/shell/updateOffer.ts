/** An update found by the update check, kept until installed. */
export interface UpdateOffer {
  version: string;
  body?: string;
  url?: string;
  signature?: string;
}
