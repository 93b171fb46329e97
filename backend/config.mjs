// Settings of the local backend, read once from the environment.
// The application id and client key are public: every client ships them.
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export const DEFAULT_APP_ID = 'KelvadonLocalAppId7Qm2Xr9Tz4Wb6Nc8Hd3Jf5';
export const DEFAULT_CLIENT_KEY = 'KelvadonLocalClientKey4Vp7Ls2Gk9Rt6Yx3Bn';

export const MOUNT_PATH = '/parse';
export const DATABASE_NAME = 'kelvadon';
export const HOST = '127.0.0.1';

// One rule for sign-up, password reset and password change.
export const PASSWORD_RULE = {
  pattern: /^(?=.*[A-Za-z])(?=.*[0-9]).{8,}$/,
  message: 'The password must be at least 8 characters long and contain at least one letter and one digit.',
};

function intFromEnv(env, name, fallback) {
  const raw = env[name];
  if (raw === undefined || raw === '') return fallback;
  const value = Number.parseInt(raw, 10);
  if (!Number.isInteger(value) || value <= 0 || value > 65535) {
    throw new Error(`${name} must be a TCP port number, got "${raw}"`);
  }
  return value;
}

function defaultDataDir() {
  const base = process.env.XDG_DATA_HOME || path.join(os.homedir(), '.local', 'share');
  return path.join(base, 'kelvadon', 'backend');
}

export function loadConfig(env = process.env) {
  const port = intFromEnv(env, 'KELVADON_BACKEND_PORT', 1337);
  const pgPort = intFromEnv(env, 'KELVADON_PG_PORT', 54329);
  const modelPort = intFromEnv(env, 'KELVADON_MODEL_PORT', 1339);
  const dataDir = path.resolve(env.KELVADON_BACKEND_DATA || defaultDataDir());
  const serverURL = `http://${HOST}:${port}${MOUNT_PATH}`;
  return {
    appId: env.KELVADON_APP_ID || DEFAULT_APP_ID,
    clientKey: env.KELVADON_CLIENT_KEY || DEFAULT_CLIENT_KEY,
    port,
    pgPort,
    modelPort,
    dataDir,
    serverURL,
    redisURL: env.KELVADON_REDIS_URL || '',
    masterKeyFile: path.join(dataDir, 'master.key'),
    pgPasswordFile: path.join(dataDir, 'pg.password'),
    mailDir: path.join(dataDir, 'mail'),
    vendors: {
      anthropic: {
        url: (env.KELVADON_ANTHROPIC_URL || 'https://api.anthropic.com').replace(/\/+$/, ''),
        key: env.ANTHROPIC_API_KEY || '',
      },
      xai: {
        url: (env.KELVADON_XAI_URL || 'https://api.x.ai').replace(/\/+$/, ''),
        key: env.XAI_API_KEY || '',
      },
    },
  };
}

function shellQuote(value) {
  return `'${String(value).replace(/'/g, `'\\''`)}'`;
}

// `node config.mjs --shell` hands the resolved settings to scripts/backend, so defaults live here only.
if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href && process.argv[2] === '--shell') {
  const c = loadConfig();
  const values = {
    KB_PORT: c.port, KB_PG_PORT: c.pgPort, KB_MODEL_PORT: c.modelPort, KB_DATA: c.dataDir,
    KB_APP_ID: c.appId, KB_CLIENT_KEY: c.clientKey, KB_SERVER_URL: `${c.serverURL}/`,
    KB_DATABASE: DATABASE_NAME, KB_PG_PASSWORD_FILE: c.pgPasswordFile,
  };
  for (const [key, value] of Object.entries(values)) console.log(`${key}=${shellQuote(value)}`);
}
