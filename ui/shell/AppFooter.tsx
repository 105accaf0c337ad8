import { BUILD_VERSION } from './appVersion';
import { openExternal, supportContact } from './supportContact';

/** The maker's site opens with the system's browser, never inside the window. */
function SiteLink({ href, long, short }: { href: string; long: string; short: string }) {
  return (
    <a
      className="footer-link"
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      onClick={(e) => {
        e.preventDefault();
        try {
          openExternal(href);
        } catch {
          // not a link that may leave the page
        }
      }}
    >
      <span className="footer-long">{long}</span>
      <span className="footer-short">{short}</span>
    </a>
  );
}

// The compact bar under the content.
export function AppFooter({ appVersion }: { appVersion?: string | null }) {
  const c = supportContact();
  const siteName = c.site.url.replace(/^https:\/\//, '');
  return (
    <footer className="app-footer print-hide">
      <span>© {new Date().getFullYear()} {c.info.companyName}. All rights reserved.</span>
      <SiteLink href={c.site.url} long={siteName} short={siteName} />
      <span>v{appVersion ?? BUILD_VERSION}</span>
      <SiteLink href={c.site.contactPage} long="Support" short="Help" />
      <SiteLink href={c.site.featuresPage} long="Documentation" short="Docs" />
      <span className="muted footer-tagline">Designed for Law Enforcement, Intelligence &amp; Cyber Crime Investigation</span>
    </footer>
  );
}
