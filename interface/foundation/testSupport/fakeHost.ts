import type { ForwardingResult } from '../bridge';
import type { DesktopConfig } from '../config';

// A stand-in for the desktop host and the Outline server behind it, for unit tests. It answers
// the bridge commands as the host does: `tarn_api` with Outline's status and body, host
// failures as rejected plain strings.

export interface FakeUser {
  id: string;
  name: string;
  email?: string;
}

export interface FakeCollection {
  id: string;
  name: string;
  permission: string | null;
  /** The user's delete ability; a collection without it has no policy entry. */
  canDelete?: boolean;
}

export interface FakeDocument {
  id: string;
  title: string;
  text: string;
  collectionId: string | null;
  parentDocumentId?: string | null;
  icon?: string | null;
  /** Shared with the signed-in user by someone else. */
  sharedWithMe?: boolean;
  createdBy: { id: string };
  updatedAt: string;
  revision: number;
  deletedAt?: string | null;
}

/** An Outline refusal with its status, or a host failure text such as a lost connection. */
export type Fault = { status: number; message?: string } | { hostText: string };

/** What the host's HTTP client reports when Outline cannot be reached. */
export const CONNECTION_REFUSED =
  "Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server";

export const NETWORK_DOWN: Fault = { hostText: CONNECTION_REFUSED };

type Body = Record<string, unknown>;

function ok(data: unknown, policies?: unknown[]): ForwardingResult {
  return { status: 200, body: { ok: true, status: 200, data, ...(policies ? { policies } : {}) } };
}

function refusal(status: number, message = 'Refused'): ForwardingResult {
  return { status, body: { ok: false, status, error: 'refused', message } };
}

const NOT_FOUND = () => refusal(404, 'Resource not found');

const CONFLICT = (): ForwardingResult => ({
  status: 409,
  body: {
    ok: false,
    status: 409,
    error: 'document_conflict',
    message: 'Document has been modified since the provided revision',
  },
});

interface Deferred {
  promise: Promise<void>;
  release: () => void;
}

function deferred(): Deferred {
  let release = () => undefined as void;
  const promise = new Promise<void>((resolve) => {
    release = resolve;
  });
  return { promise, release };
}

/** An Outline server held in memory, with faults and held answers a test can queue. */
export class FakeOutline {
  user: FakeUser | null = { id: 'user-ada', name: 'Ada', email: 'ada@example.com' };
  collections: FakeCollection[] = [];
  documents: FakeDocument[] = [];
  readonly calls: { method: string; body: Body }[] = [];
  private readonly faults = new Map<string, Fault[]>();
  private readonly holds = new Map<string, Deferred[]>();
  private clock = Date.parse('2026-01-01T00:00:00Z');
  private serial = 0;

  /** The methods called so far, in order. */
  methods(): string[] {
    return this.calls.map((call) => call.method);
  }

  /** The next `times` calls of `method` fail with `fault`. */
  failNext(method: string, fault: Fault, times = 1): void {
    const queue = this.faults.get(method) ?? [];
    for (let count = 0; count < times; count++) queue.push(fault);
    this.faults.set(method, queue);
  }

  /** The next call of `method` waits for the returned release function before it answers. */
  holdNext(method: string): () => void {
    const hold = deferred();
    this.holds.set(method, [...(this.holds.get(method) ?? []), hold]);
    return hold.release;
  }

  addCollection(collection: Partial<FakeCollection> & { name: string }): FakeCollection {
    const created = { id: this.nextId('col'), permission: null, ...collection };
    this.collections.push(created);
    return created;
  }

  addDocument(document: Partial<FakeDocument> & { title: string }): FakeDocument {
    const created: FakeDocument = {
      id: this.nextId('doc'),
      text: '',
      collectionId: null,
      createdBy: { id: this.user?.id ?? 'nobody' },
      updatedAt: this.tick(),
      revision: 2,
      ...document,
    };
    this.documents.push(created);
    return created;
  }

  /** Documents not in the trash. */
  live(): FakeDocument[] {
    return this.documents.filter((document) => !document.deletedAt);
  }

  document(id: string): FakeDocument | undefined {
    return this.documents.find((document) => document.id === id);
  }

  /** Changes a document's text as another device would: a new revision, a new time. */
  editElsewhere(id: string, edit: (text: string) => string): FakeDocument {
    const document = this.document(id);
    if (!document) throw new Error(`no document ${id}`);
    document.text = edit(document.text);
    document.revision += 1;
    document.updatedAt = this.tick();
    return document;
  }

  async answer(method: string, body: Body): Promise<ForwardingResult> {
    this.calls.push({ method, body });
    const hold = this.holds.get(method)?.shift();
    if (hold) await hold.promise;
    const fault = this.faults.get(method)?.shift();
    if (fault) {
      if ('hostText' in fault) throw fault.hostText;
      return refusal(fault.status, fault.message);
    }
    return this.handle(method, body);
  }

  private handle(method: string, body: Body): ForwardingResult {
    switch (method) {
      case 'auth.info':
        return this.user ? ok({ user: this.user }) : refusal(401, 'Authentication required');
      case 'collections.list':
        return ok(
          this.collections.map(({ id, name, permission }) => ({ id, name, permission })),
          this.collections
            .filter((collection) => collection.canDelete !== undefined)
            .map(({ id, canDelete }) => ({ id, abilities: { update: true, delete: canDelete } })),
        );
      case 'collections.create': {
        const created = this.addCollection({
          name: String(body.name),
          permission: (body.permission as string | null) ?? null,
        });
        return ok({ id: created.id, name: created.name, permission: created.permission }, [
          { id: created.id, abilities: { update: true, delete: true } },
        ]);
      }
      case 'documents.list': {
        const offset = Number(body.offset ?? 0);
        const limit = Number(body.limit ?? 25);
        const listed = this.live()
          .filter((document) => !body.collectionId || document.collectionId === body.collectionId)
          .sort((a, b) => b.updatedAt.localeCompare(a.updatedAt));
        return ok(listed.slice(offset, offset + limit));
      }
      case 'documents.create':
        return ok(
          this.addDocument({
            title: String(body.title),
            text: String(body.text),
            collectionId: (body.collectionId as string | undefined) ?? null,
            parentDocumentId: (body.parentDocumentId as string | undefined) ?? null,
          }),
        );
      case 'documents.search': {
        const words = String(body.query).toLowerCase().split(/\s+/).filter(Boolean);
        const offset = Number(body.offset ?? 0);
        const found = this.live()
          .filter((document) => !body.collectionId || document.collectionId === body.collectionId)
          .filter((document) =>
            words.every((word) =>
              `${document.title} ${document.text}`.toLowerCase().includes(word),
            ),
          )
          .map((document) => ({ ranking: 1, context: `…<b>${words[0]}</b>…`, document }));
        return ok(found.slice(offset, offset + Number(body.limit ?? 25)));
      }
      case 'userMemberships.list': {
        const offset = Number(body.offset ?? 0);
        const shared = this.live().filter((document) => document.sharedWithMe);
        return ok({
          memberships: [],
          documents: shared.slice(offset, offset + Number(body.limit ?? 25)),
        });
      }
      case 'collections.documents': {
        if (!this.collections.some((collection) => collection.id === body.id)) {
          return refusal(403, 'Authorization error');
        }
        const nodesUnder = (collectionId: string, parent: string | null): unknown[] =>
          this.live()
            .filter((document) => document.collectionId === collectionId)
            .filter((document) => (document.parentDocumentId ?? null) === parent)
            .map(({ id, title, icon }) => ({
              id,
              title,
              ...(icon ? { icon } : {}),
              children: nodesUnder(collectionId, id),
            }));
        return ok(nodesUnder(String(body.id), null));
      }
      case 'documents.delete': {
        const document = this.document(String(body.id));
        if (!document || document.deletedAt) return refusal(403, 'Authorization error');
        const doomed = [document.id];
        for (let index = 0; index < doomed.length; index++) {
          for (const child of this.documents) {
            if (child.parentDocumentId === doomed[index]) doomed.push(child.id);
          }
        }
        for (const id of doomed) this.document(id)!.deletedAt = this.tick();
        return { status: 200, body: { ok: true, status: 200, success: true } };
      }
      case 'collections.delete': {
        const index = this.collections.findIndex((collection) => collection.id === body.id);
        if (index < 0) return refusal(403, 'Authorization error');
        this.collections.splice(index, 1);
        for (const document of this.documents) {
          if (document.collectionId === body.id) document.deletedAt = this.tick();
        }
        return { status: 200, body: { ok: true, status: 200, success: true } };
      }
      case 'documents.info': {
        const document = this.document(String(body.id));
        // A copy, as a real answer is: later changes on the server do not reach it.
        return document ? ok({ ...document }) : NOT_FOUND();
      }
      case 'documents.update': {
        const document = this.document(String(body.id));
        if (!document) return NOT_FOUND();
        if (body.lastRevision !== undefined && body.lastRevision !== document.revision) {
          return CONFLICT();
        }
        if (typeof body.title === 'string') document.title = body.title;
        if (typeof body.text === 'string') document.text = body.text;
        document.revision += 1;
        document.updatedAt = this.tick();
        return ok({ ...document });
      }
      default:
        throw new Error(`the fake Outline does not know ${method}`);
    }
  }

  private nextId(prefix: string): string {
    this.serial += 1;
    return `${prefix}-${this.serial}`;
  }

  // Every change is one second after the previous one, so "newest first" is well defined.
  private tick(): string {
    this.clock += 1000;
    return new Date(this.clock).toISOString();
  }
}

/** The host's side of the bridge: sign-in state, the answers of its commands, what it was asked. */
export class FakeHost {
  /** The configuration the host places on the page; change its members, not the object. */
  readonly config: DesktopConfig = {
    outlineUrl: 'http://outline.test',
    richApiUrl: '',
    todoDocId: '',
  };
  outline = new FakeOutline();
  signedIn = false;
  /** Commands received, by name, in order. */
  commands: string[] = [];
  /** How `tarn_auth_login` ends; by default the user completes the sign-in. */
  login: () => Promise<{ signedIn: boolean }> = async () => ({ signedIn: true });
  /** How `tarn_auth_status` ends. */
  status: () => Promise<{ signedIn: boolean }> = async () => ({ signedIn: this.signedIn });
  /** How `tarn_auth_logout` ends once the tokens are dropped. */
  logout: () => Promise<null> = async () => null;

  /** Back to a signed-in host with an empty Outline and default answers. */
  reset(): void {
    this.config.todoDocId = '';
    this.outline = new FakeOutline();
    this.signedIn = true;
    this.commands = [];
    this.login = async () => ({ signedIn: true });
    this.status = async () => ({ signedIn: this.signedIn });
    this.logout = async () => null;
  }

  readonly invoke = async (name: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    this.commands.push(name);
    switch (name) {
      case 'tarn_auth_status':
        return this.status();
      case 'tarn_auth_login': {
        const answer = await this.login();
        if (answer.signedIn) this.signedIn = true;
        return answer;
      }
      case 'tarn_auth_logout':
        this.signedIn = false;
        return this.logout();
      case 'tarn_api':
        if (!this.signedIn) throw 'Non autenticato.';
        return this.outline.answer(String(args.path), (args.body ?? {}) as Body);
      default:
        throw `Comando sconosciuto: ${name}`;
    }
  };
}

/**
 * Puts a fake host's bridge and configuration on the page global, as the desktop host does before any script
 * runs. Call it from `vi.hoisted` so that it precedes the imports of the modules under test.
 */
export function installFakeHost(): FakeHost {
  const host = new FakeHost();
  Object.assign(globalThis, {
    __TARN__: { core: { invoke: host.invoke } },
    __TARN_CONFIG__: host.config,
  });
  return host;
}
