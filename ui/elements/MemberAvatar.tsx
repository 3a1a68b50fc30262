import { Avatar } from "radix-ui";
import { publicAvatarUrl } from "@ui/backend/storage";
import { avatarColor, avatarInitials } from "@ui/theme/avatar";
import { cn } from "@ui/theme/cn";

export type MemberAvatarProps = {
  /** Display name; gives the initials and their background colour. */
  name: string;
  /** Stored picture path (`avatar_path`) in the avatars bucket. */
  path?: string | null;
  /** The picture's version, the profile's `updated_at` where known (see publicAvatarUrl). */
  version?: string | null;
  /** A ready picture address (e.g. a local preview); wins over `path`. */
  src?: string | null;
  /** Diameter as a CSS length. */
  size?: string;
  /** Text size of the initials as a CSS length. */
  textSize?: string;
  /** Alternative text of the picture; empty marks it as decorative. */
  alt?: string;
  className?: string;
};

/**
 * A member's round picture. Until the picture has loaded, and for good when
 * it fails or there is none, the circle shows the name's initials in white on
 * the name's colour.
 */
export function MemberAvatar({
  name,
  path,
  version,
  src,
  size = "2rem",
  textSize = "0.875rem",
  alt = "",
  className,
}: MemberAvatarProps) {
  const address = src ? src : path ? publicAvatarUrl(path, version) : null;
  const color = avatarColor(name);
  return (
    <Avatar.Root
      data-slot="member-avatar"
      className={cn("relative flex shrink-0 overflow-hidden rounded-full", className)}
      style={{ width: size, height: size }}
    >
      {address !== null && (
        <Avatar.Image
          data-slot="member-avatar-image"
          className="aspect-square size-full object-cover"
          src={address}
          alt={alt}
        />
      )}
      <Avatar.Fallback
        data-slot="member-avatar-initials"
        data-color={color.name}
        className="flex size-full items-center justify-center rounded-full leading-none text-white select-none"
        style={{ backgroundColor: color.value, fontSize: textSize }}
      >
        {avatarInitials(name)}
      </Avatar.Fallback>
    </Avatar.Root>
  );
}
