export type CaseStatus = 'Open' | 'Closed' | 'Cold';
export type TaskStatus = 'Pending' | 'In Progress' | 'Done';

export interface CaseSuspect {
  id: string;
  name: string;
  msisdns: string[];
  imeis: string[];
  bkashNumbers: string[];
  nagadNumbers: string[];
  roketNumbers: string[];
  voipNumbers: string[];
  facebookIds: string[];
  gmailAddresses: string[];
  nid: string;
  address: string;
  notes: string;
}

export interface CaseTask {
  id: string;
  title: string;
  status: TaskStatus;
  createdAt: string;
  assignedTo?: string;
  /** yyyy-mm-dd */
  dueDate?: string;
  notes?: string;
}

export interface CaseActivity {
  id: string;
  timestamp: string;
  action: string;
  actor?: string;
  details?: string;
}

export interface InvestigationFile {
  id: string;
  caseName: string;
  caseNumber: string;
  status: CaseStatus;
  folderName: string;
  assignedOfficer: string;
  summary: string;
  suspects: CaseSuspect[];
  tasks: CaseTask[];
  activityTimeline: CaseActivity[];
  createdAt: string;
  updatedAt: string;
  isShared?: boolean;
  isOwner?: boolean;
}

export type NewInvestigationFile = Partial<Omit<InvestigationFile, 'id' | 'createdAt' | 'updatedAt' | 'isOwner'>> & {
  caseName: string;
};
