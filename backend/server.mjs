// The Kelvadon backend: Parse Server (REST + LiveQuery) on PostgreSQL, loopback only.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import express from 'express';
import { ParseServer } from 'parse-server';
import FSFilesAdapter from '@parse/fs-files-adapter';
import { DATABASE_NAME, HOST, MOUNT_PATH, PASSWORD_RULE, loadConfig } from './config.mjs';
import { CLASS_DEFINITIONS, INDEXES, LIVE_QUERY_CLASSES, SEED_AGENTS } from './schema.mjs';
import { createFileMailAdapter } from './mail-adapter.mjs';
import { httpStatusForAiError } from './ai.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const config = loadConfig();
const log = {
  info: (message) => console.log(`${new Date().toISOString()} info ${message}`),
  error: (message) => console.error(`${new Date().toISOString()} error ${message}`),
};

function readOrCreateSecret(file) {
  try {
    const value = fs.readFileSync(file, 'utf8').trim();
    if (value) return value;
  } catch (error) {
    if (error.code !== 'ENOENT') throw error;
  }
  const value = crypto.randomBytes(32).toString('hex');
  // 'wx' keeps a concurrent first start from overwriting the other's key.
  try {
    fs.writeFileSync(file, `${value}\n`, { mode: 0o600, flag: 'wx' });
    return value;
  } catch (error) {
    if (error.code === 'EEXIST') return fs.readFileSync(file, 'utf8').trim();
    throw error;
  }
}

function readSecret(file, hint) {
  try {
    return fs.readFileSync(file, 'utf8').trim();
  } catch (error) {
    throw new Error(`cannot read ${file} (${error.code}); ${hint}`);
  }
}

async function ensureIndexes(adapter) {
  for (const [className, fields] of INDEXES) {
    const name = `kelvadon_${className}_${fields.join('_')}`.toLowerCase();
    await adapter._client.none('CREATE INDEX IF NOT EXISTS $1:name ON $2:name ($3:name)', [name, className, fields]);
  }
}

async function seedAgents() {
  for (const seed of SEED_AGENTS) {
    const query = new Parse.Query('Agent').equalTo('name', seed.name);
    if (await query.first({ useMasterKey: true })) continue;
    const agent = new Parse.Object('Agent');
    await agent.save(seed, { useMasterKey: true });
    log.info(`seeded agent "${seed.name}"`);
  }
}

// Parse answers every thrown function error with 400; AI failures need their
// real status (429 makes the client wait and retry), so map them here.
function aiStatusMapper(req, res, next) {
  const json = res.json.bind(res);
  res.json = (body) => {
    if (res.statusCode >= 400 && body && typeof body.code === 'number') {
      const status = httpStatusForAiError(body.code);
      if (status) res.status(status);
    }
    return json(body);
  };
  next();
}

async function main() {
  fs.mkdirSync(config.dataDir, { recursive: true, mode: 0o700 });
  process.chdir(config.dataDir);
  const masterKey = readOrCreateSecret(config.masterKeyFile);
  const pgPassword = readSecret(config.pgPasswordFile, 'start the backend with scripts/backend start');
  const databaseURI = `postgres://postgres:${encodeURIComponent(pgPassword)}@${HOST}:${config.pgPort}/${DATABASE_NAME}`;

  const liveQueryServerOptions = { keyPairs: { clientKey: config.clientKey } };
  const liveQuery = { classNames: LIVE_QUERY_CLASSES };
  if (config.redisURL) {
    liveQuery.redisURL = config.redisURL;
    liveQueryServerOptions.redisURL = config.redisURL;
  }

  const server = new ParseServer({
    appId: config.appId,
    appName: 'Kelvadon',
    // Both headers carry the same public key: the desktop client sends X-Parse-Client-Key,
    // scripts and curl usually X-Parse-REST-API-Key.
    clientKey: config.clientKey,
    restAPIKey: config.clientKey,
    masterKey,
    masterKeyIps: ['127.0.0.1', '::1'],
    readOnlyMasterKeyIps: ['127.0.0.1', '::1'],
    serverURL: config.serverURL,
    publicServerURL: config.serverURL,
    databaseURI,
    databaseOptions: { enableSchemaHooks: Boolean(config.redisURL) },
    cloud: async () => {
      await import(path.join(here, 'cloud', 'main.mjs'));
    },
    // The adapter stores below "files/" of the working directory, which is the data folder.
    filesAdapter: new FSFilesAdapter(),
    fileUpload: {
      enableForAuthenticatedUser: true,
      enableForPublic: false,
      enableForAnonymousUser: false,
      allowedFileUrlDomains: [HOST, 'localhost'],
    },
    allowClientClassCreation: false,
    enforcePrivateUsers: false,
    protectedFields: { _User: { '*': ['email', 'authData', 'emailVerified'] } },
    // A user must keep seeing their own e-mail through /users/me.
    protectedFieldsOwnerExempt: true,
    protectedFieldsTriggerExempt: true,
    protectedFieldsSaveResponseExempt: false,
    verifyUserEmails: true,
    preventLoginWithUnverifiedEmail: false,
    emailAdapter: createFileMailAdapter(config.mailDir, log),
    passwordPolicy: {
      validatorPattern: PASSWORD_RULE.pattern,
      validationError: PASSWORD_RULE.message,
      resetTokenValidityDuration: 2 * 60 * 60,
    },
    pages: { encodePageParamHeaders: true },
    liveQuery,
    schema: {
      definitions: CLASS_DEFINITIONS,
      strict: false,
      deleteExtraFields: false,
      recreateModifiedFields: false,
      keepUnknownIndexes: true,
      lockSchemas: true,
    },
    requestComplexity: {
      includeDepth: 10, includeCount: 100, subqueryDepth: 10, queryDepth: 10,
      graphQLDepth: 20, graphQLFields: 200, batchRequestLimit: 100,
    },
    enableProductPurchaseLegacyApi: false,
    allowExpiredAuthDataToken: false,
    installation: { duplicateDeviceTokenActionEnforceAuth: true },
    allowAggregationForReadOnlyMasterKey: false,
    logLevel: process.env.KELVADON_LOG_LEVEL || 'info',
    // Successful calls would log every prompt (the user's source code) in full.
    logLevels: { cloudFunctionSuccess: 'verbose', triggerBeforeSuccess: 'verbose', triggerAfter: 'verbose' },
    logsFolder: path.join(config.dataDir, 'logs', 'parse'),
  });
  await server.start();
  await ensureIndexes(server.config.databaseController.adapter);
  const app = express();
  app.disable('x-powered-by');
  app.use(`${MOUNT_PATH}/functions/sendAiPrompt`, aiStatusMapper);
  app.use(MOUNT_PATH, server.app);
  const httpServer = http.createServer(app);
  await new Promise((resolve, reject) => {
    httpServer.once('error', reject);
    httpServer.listen(config.port, HOST, resolve);
  });
  await ParseServer.createLiveQueryServer(httpServer, liveQueryServerOptions);
  // The in-process SDK talks to the server over HTTP, so seeding waits for the listener.
  await seedAgents();
  log.info(`Kelvadon backend listening on ${config.serverURL} (pid ${process.pid})`);

  const shutdown = (signal) => {
    log.info(`${signal}: shutting down`);
    // Open LiveQuery sockets would hold close() back; clients reconnect on their own.
    httpServer.close();
    httpServer.closeAllConnections();
    server.handleShutdown().finally(() => process.exit(0));
    setTimeout(() => process.exit(0), 500).unref();
  };
  process.on('SIGTERM', () => shutdown('SIGTERM'));
  process.on('SIGINT', () => shutdown('SIGINT'));
}

main().catch((error) => {
  log.error(`start-up failed: ${error && error.stack ? error.stack : error}`);
  process.exit(1);
});
