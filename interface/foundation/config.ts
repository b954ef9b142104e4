/** The configuration object that the desktop host places on the page before any script runs. */
export interface DesktopConfig {
  outlineUrl: string;
  richApiUrl: string;
  todoDocId: string;
}

/** Settings fixed when the interface is built; the desktop edition fixes none. */
export interface BuildSettings {
  outlineUrl?: string;
  outlineDocId?: string;
  publicUrl?: string;
}

export interface AppConfig {
  readonly outlineUrl: string;
  readonly outlineDocId: string;
  readonly publicUrl: string | null;
}

declare global {
  var __TARN_CONFIG__: DesktopConfig | undefined;
}

function readDesktopConfig(): DesktopConfig | null {
  const value: unknown = globalThis.__TARN_CONFIG__;
  return value !== null && typeof value === 'object' ? (value as DesktopConfig) : null;
}

/** The host's configuration as it was when the page loaded, or null outside the host. */
export const DESKTOP_CONFIG: DesktopConfig | null = readDesktopConfig();

const BUILD_SETTINGS: Readonly<BuildSettings> = {};

/** Removes the run of "/" at the end of a text, and nothing else. */
export function stripTrailingSlashes(text: string): string {
  return text.replace(/\/+$/, '');
}

function requiredSetting(settings: BuildSettings, name: keyof BuildSettings): string {
  const value = settings[name];
  if (!value) {
    throw new Error(
      `Missing "${name}" in app config. Check the .env file (OUTLINE_URL, OUTLINE_CLIENT_ID, OUTLINE_DOC_ID) and restart the dev server.`,
    );
  }
  return value;
}

/** A configuration whose properties are worked out again on every read. */
export function createConfig(desktop: DesktopConfig | null, settings: BuildSettings): AppConfig {
  return {
    get outlineUrl() {
      return stripTrailingSlashes(
        desktop ? desktop.outlineUrl : requiredSetting(settings, 'outlineUrl'),
      );
    },
    get outlineDocId() {
      return desktop ? desktop.todoDocId : requiredSetting(settings, 'outlineDocId');
    },
    get publicUrl() {
      return settings.publicUrl ? stripTrailingSlashes(settings.publicUrl) : null;
    },
  };
}

export const CONFIG: AppConfig = createConfig(DESKTOP_CONFIG, BUILD_SETTINGS);
