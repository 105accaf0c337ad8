import {
  Activity, ArrowLeftRight, Banknote, Brain, Briefcase, ChartBar, CircleCheck, Clock, Copy, CreditCard,
  Database, Download, Eye, File, Folder, Funnel, Globe, House, Image, LayoutDashboard, LayoutGrid, Layers,
  Link, Map, MapPin, MessageCircle, MessageSquare, Mic, Network, Phone, RadioTower, Route, ScanFace,
  ScanSearch, Search, Send, Share2, Shield, Smartphone, Table, TriangleExclamationPoint, Trophy, User,
  Users, Wallet, Waypoints, Clock3, type LucideIcon,
} from 'lucide-react';

// Icon names used by the view registry.
const icons: Record<string, LucideIcon> = {
  dashboard: LayoutDashboard, phone: Phone, globe: Globe, radio: RadioTower, message: MessageSquare,
  network: Network, wallet: Wallet, chat: MessageCircle, table: Table, chart: ChartBar, graph: Waypoints,
  user: User, ranking: Trophy, users: Users, ai: Brain, pin: MapPin, device: Smartphone,
  swap: ArrowLeftRight, link: Link, copy: Copy, timeline: Clock3, map: Map, filter: Funnel,
  activity: Activity, check: CircleCheck, download: Download, folder: Folder, database: Database,
  search: Search, apps: LayoutGrid, share: Share2, clock: Clock, route: Route,
  alert: TriangleExclamationPoint, home: House, image: Image, forensics: ScanSearch, mic: Mic,
  layers: Layers, shield: Shield, cash: Banknote, card: CreditCard, send: Send, eye: Eye,
  briefcase: Briefcase, face: ScanFace, file: File,
};

export function ViewIcon({ name, size = 16, className }: { name: string; size?: number; className?: string }) {
  const Icon = icons[name] ?? File;
  return <Icon size={size} className={className} aria-hidden="true" />;
}
