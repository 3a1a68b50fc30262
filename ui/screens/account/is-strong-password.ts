/**
 * The password rule of registration and password change: at least 8
 * characters with a lower-case letter, an upper-case letter and a digit.
 * Only the ASCII ranges count; "Ä" or "ß" is none of the three.
 */
export function isStrongPassword(password: string): boolean {
  return (
    [...password].length >= 8 && /[a-z]/.test(password) && /[A-Z]/.test(password) && /[0-9]/.test(password)
  );
}
