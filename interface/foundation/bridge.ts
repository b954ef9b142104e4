import { t } from './text';

/** The host's invoke function: one command call, answered by a promise. */
export type Invoke = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

/** The object through which the desktop host lets the page call its commands. */
export interface HostBridge {
  core: { invoke: Invoke };
}

/** Name of the page global under which the host installs its bridge. */
export const BRIDGE_GLOBAL = '__TARN__';

/** A forwarded call's answer: the HTTP status and the decoded JSON body, or null. */
export interface ForwardingResult {
  status: number;
  body: unknown;
}

export interface SignInState {
  signedIn: boolean;
}

function findBridge(): HostBridge['core'] | null {
  const bridge = (globalThis as Record<string, unknown>)[BRIDGE_GLOBAL] as
    Partial<HostBridge> | null | undefined;
  const core = bridge?.core;
  return core && typeof core.invoke === 'function' ? core : null;
}

// Looked up once: the host installs its bridge before the interface's script runs.
const HOST = findBridge();

/** True when the page runs inside the desktop host. */
export const IS_DESKTOP: boolean = HOST !== null;

function call<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!HOST) return Promise.reject(new Error(t('desktop.noBridge')));
  return HOST.invoke(name, args) as Promise<T>;
}

export function desktopAuthStatus(): Promise<SignInState> {
  return call('tarn_auth_status');
}

export function desktopSignIn(): Promise<SignInState> {
  return call('tarn_auth_login');
}

export function desktopSignOut(): Promise<null> {
  return call('tarn_auth_logout');
}

/** Sends one Outline API call (for example "documents.info") through the host. */
export function desktopApi(path: string, body: unknown): Promise<ForwardingResult> {
  return call('tarn_api', { path, body });
}

/** Sends one companion backend call (a route such as "live/ticket") through the host. */
export function desktopBackend(
  path: string,
  method: string,
  body: unknown,
): Promise<ForwardingResult> {
  return call('tarn_backend', { path, method, body });
}

/** A file chosen in the host's file chooser; `uri` is the host's reference to it. */
export interface HostPickedFile {
  uri: string;
  name: string;
  /** What the system takes the file for; empty when it cannot tell. */
  contentType: string;
  size: number;
}

/** Opens the host's file chooser: images only, or any file. Null when the user cancels. */
export function desktopPickFile(
  kind: 'image' | 'file',
  title: string,
): Promise<HostPickedFile | null> {
  return call('tarn_pick_file', { kind, title });
}

export interface HostUpload {
  /** The chooser's reference to the file. */
  file: string;
  /** The absolute upload address. */
  url: string;
  mode: 'put' | 'post';
  /** The form's fields, in order (post). */
  form?: [string, string][];
  /** Headers of the PUT. */
  headers?: Record<string, string>;
  fileName: string;
  contentType: string;
}

/** Sends a chosen file to a storage address; the host streams it from the disk. */
export function desktopUpload(upload: HostUpload): Promise<ForwardingResult> {
  return call('tarn_upload', { ...upload });
}

/** Asks the system to open a web or mail address; false when it could not. */
export function desktopOpenExternal(url: string): Promise<boolean> {
  return call('tarn_open_external', { url });
}
