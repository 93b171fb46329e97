// Local mail delivery: each mail becomes a file in the data folder, so the
// verification and password-reset flows can be followed without a mail server.
import fs from 'node:fs';
import path from 'node:path';

export function createFileMailAdapter(mailDir, log = console) {
  fs.mkdirSync(mailDir, { recursive: true, mode: 0o700 });
  let sequence = 0;
  return {
    async sendMail({ to, subject, text }) {
      sequence += 1;
      const stamp = new Date().toISOString().replace(/[:.]/g, '-');
      const safeTo = String(to).replace(/[^A-Za-z0-9@._-]/g, '_');
      const file = path.join(mailDir, `${stamp}-${process.pid}-${sequence}-${safeTo}.eml`);
      const content = `To: ${to}\nSubject: ${subject}\nDate: ${new Date().toUTCString()}\n\n${text}\n`;
      // Reset links are credentials: readable by the owner only, and never logged.
      await fs.promises.writeFile(file, content, { mode: 0o600 });
      log.info(`mail "${subject}" to ${to} written to ${file}`);
    },
  };
}
