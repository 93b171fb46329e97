// Classes, fields, access rules and indexes of the backend (see README.md, "Access rules").
const AUTH = { requiresAuthentication: true };
const MASTER_ONLY = {};

// Signed-in users read and write; nobody but the master key adds fields.
const memberCLP = {
  find: AUTH, count: AUTH, get: AUTH, create: AUTH, update: AUTH, delete: AUTH,
  addField: MASTER_ONLY, protectedFields: {},
};

const readOnlyCLP = {
  find: AUTH, count: AUTH, get: AUTH,
  create: MASTER_ONLY, update: MASTER_ONLY, delete: MASTER_ONLY,
  addField: MASTER_ONLY, protectedFields: {},
};

// Users are created by the signUp function only; their ACL lets each user change only themselves.
const userCLP = {
  find: AUTH, count: AUTH, get: AUTH,
  create: MASTER_ONLY, update: AUTH, delete: MASTER_ONLY,
  addField: MASTER_ONLY,
  protectedFields: { '*': ['email', 'authData', 'emailVerified'] },
};

const pointer = (targetClass) => ({ type: 'Pointer', targetClass });
const STRING = { type: 'String' };
const NUMBER = { type: 'Number' };
const BOOLEAN = { type: 'Boolean' };
const DATE = { type: 'Date' };
const FILE = { type: 'File' };

export const CLASS_DEFINITIONS = [
  {
    className: '_User',
    fields: { displayName: STRING, avatarFile: FILE },
    classLevelPermissions: userCLP,
  },
  {
    className: 'Repository',
    fields: { url: STRING },
    classLevelPermissions: memberCLP,
  },
  {
    className: 'UserRepository',
    fields: {
      user: pointer('_User'),
      repository: pointer('Repository'),
      displayName: STRING,
      accountName: STRING,
      localPathWindows: STRING,
      localPathLinux: STRING,
      localPathMac: STRING,
      lastOpenedAt: DATE,
    },
    classLevelPermissions: memberCLP,
  },
  {
    className: 'Review',
    fields: {
      user: pointer('_User'),
      repo: pointer('Repository'),
      title: STRING,
      state: STRING,
      pullNumber: NUMBER,
      rating: NUMBER,
      stagedTreeHash: STRING,
      reworkCommitSha: STRING,
      tutorial: BOOLEAN,
      tutorialStep: NUMBER,
    },
    classLevelPermissions: memberCLP,
  },
  {
    className: 'ReviewUser',
    fields: {
      user: pointer('_User'),
      review: pointer('Review'),
      repo: pointer('Repository'),
      role: STRING,
      status: STRING,
      rating: NUMBER,
    },
    classLevelPermissions: memberCLP,
  },
  {
    className: 'ReviewCommit',
    fields: { hash: STRING, review: pointer('Review') },
    classLevelPermissions: memberCLP,
  },
  {
    className: 'Agent',
    fields: { name: STRING, model: STRING, vendor: STRING, enabled: BOOLEAN, avatarFile: FILE },
    classLevelPermissions: readOnlyCLP,
  },
  {
    className: 'ReviewAgent',
    fields: { agent: pointer('Agent'), review: pointer('Review'), status: STRING, rating: NUMBER },
    classLevelPermissions: memberCLP,
  },
  {
    className: 'ReviewAnnotation',
    fields: {
      review: pointer('Review'),
      user: pointer('_User'),
      agent: pointer('Agent'),
      body: STRING,
      type: STRING,
      filePath: STRING,
      lineNumber: NUMBER,
      hash: STRING,
    },
    classLevelPermissions: memberCLP,
  },
  {
    className: 'Notification',
    fields: {
      targetUser: pointer('_User'),
      creator: pointer('_User'),
      review: pointer('Review'),
      type: STRING,
      message: STRING,
      isRead: BOOLEAN,
    },
    classLevelPermissions: memberCLP,
  },
];

export const LIVE_QUERY_CLASSES = [
  'Review', 'ReviewUser', 'ReviewAgent', 'ReviewCommit', 'ReviewAnnotation', 'Notification',
];

// One index per query shape the client sends; Postgres otherwise scans whole tables.
// Pointer fields are stored as a column holding the target's objectId.
export const INDEXES = [
  ['Repository', ['url']],
  ['UserRepository', ['user', 'lastOpenedAt']],
  ['UserRepository', ['repository']],
  ['Review', ['repo', 'stagedTreeHash']],
  ['ReviewUser', ['user', 'repo']],
  ['ReviewUser', ['review']],
  ['ReviewCommit', ['review', 'createdAt']],
  ['ReviewAgent', ['review']],
  ['ReviewAnnotation', ['review', 'createdAt']],
  ['Agent', ['enabled', 'name']],
  ['Notification', ['targetUser', 'createdAt']],
];

export const SEED_AGENTS = [
  { name: 'Claude Reviewer', model: 'claude-sonnet-4-5', vendor: 'anthropic', enabled: true },
  { name: 'Grok Reviewer', model: 'grok-4', vendor: 'xai', enabled: true },
  { name: 'Legacy Reviewer', model: 'claude-3-haiku-20240307', vendor: 'anthropic', enabled: false },
];
