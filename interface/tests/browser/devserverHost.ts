import type { Page } from '@playwright/test';
import { createHash, randomBytes } from 'node:crypto';
import { startDevserver as launchDevserver, type Devserver } from '../devserver';

// A stand-in for the desktop host in front of the local Outline-compatible server: the page's
// bridge commands are answered here, in the test process, the way the host answers them, with a
// token this stand-in obtained through the server's own OAuth flow.

export type { Devserver };

/** Starts the devserver on a free port with the demo users, approving sign-ins as `email`. */
export const startDevserver = (email: string) => launchDevserver({ autoApprove: email });

const SCOPE = [
  'auth.info',
  'collections.list',
  'collections.create',
  'documents.info',
  'documents.list',
  'documents.create',
  'documents.update',
]
  .map((method) => `/api/${method}`)
  .join(' ');

const base64url = (bytes: Buffer) => bytes.toString('base64url');

/** The host's side of the bridge, against the devserver. */
export class DevserverHost {
  private token: string | null = null;
  /** The Outline methods the page called, in order. */
  readonly apiCalls: string[] = [];

  constructor(private readonly server: Devserver) {}

  get accessToken(): string | null {
    return this.token;
  }

  /** Signs in the way the host does: authorisation code with PKCE, then the token exchange. */
  async signIn(): Promise<string> {
    const verifier = base64url(randomBytes(32));
    const state = base64url(randomBytes(16));
    const authorize = new URL('/oauth/authorize', this.server.url);
    authorize.search = new URLSearchParams({
      client_id: this.server.clientId,
      redirect_uri: this.server.redirectUri,
      response_type: 'code',
      scope: SCOPE,
      state,
      code_challenge: base64url(createHash('sha256').update(verifier).digest()),
      code_challenge_method: 'S256',
    }).toString();
    const approval = await fetch(authorize, { redirect: 'manual' });
    const redirect = new URL(approval.headers.get('location') ?? '', this.server.redirectUri);
    if (redirect.searchParams.get('state') !== state)
      throw 'State non corrispondente, login annullato.';
    const code = redirect.searchParams.get('code');
    if (!code) throw 'Nessun authorization code nella risposta.';
    const exchange = await fetch(new URL('/oauth/token', this.server.url), {
      method: 'POST',
      body: new URLSearchParams({
        grant_type: 'authorization_code',
        code,
        redirect_uri: this.server.redirectUri,
        client_id: this.server.clientId,
        code_verifier: verifier,
      }),
    });
    const tokens = (await exchange.json()) as { access_token?: string };
    if (!exchange.ok || !tokens.access_token) throw `Token endpoint ${exchange.status}`;
    this.token = tokens.access_token;
    return this.token;
  }

  async signOut(): Promise<void> {
    const token = this.token;
    this.token = null;
    if (token) {
      await fetch(new URL('/oauth/revoke', this.server.url), {
        method: 'POST',
        body: new URLSearchParams({ token }),
      });
    }
  }

  /** One Outline API call with `token`, answered as the host forwards it: status and body. */
  api(method: string, body: unknown, token = this.token) {
    return this.server.api(method, body, token);
  }

  async invoke(name: string, args: { path?: string; body?: unknown } = {}): Promise<unknown> {
    switch (name) {
      case 'tarn_auth_status':
        return { signedIn: this.token !== null };
      case 'tarn_auth_login':
        await this.signIn();
        return { signedIn: true };
      case 'tarn_auth_logout':
        await this.signOut();
        return null;
      case 'tarn_api':
        if (!this.token) throw 'Non autenticato.';
        this.apiCalls.push(String(args.path));
        return this.api(String(args.path), args.body);
      case 'tarn_log':
        return null;
      default:
        throw `Comando non disponibile: ${name}`;
    }
  }

  /** Puts the bridge and the configuration on the page before its scripts run. */
  async attach(page: Page): Promise<void> {
    await page.exposeFunction('__tarnHostInvoke', (name: string, args: never) =>
      this.invoke(name, args),
    );
    await page.addInitScript((outlineUrl) => {
      const invoke = (window as unknown as Record<string, (...args: unknown[]) => unknown>)
        .__tarnHostInvoke!;
      Object.assign(window, {
        __TARN_CONFIG__: { outlineUrl, richApiUrl: '', todoDocId: '' },
        __TARN__: { core: { invoke: (name: string, args: unknown) => invoke(name, args ?? {}) } },
      });
    }, this.server.url);
  }
}
