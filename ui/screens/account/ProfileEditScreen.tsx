import { useEffect, useMemo, useRef, useState, type ChangeEvent, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { CameraIcon, Trash2Icon, UploadIcon } from "lucide-react";
import type { ProfileWithFamily } from "@ui/backend/records";
import { publicAvatarUrl } from "@ui/backend/storage";
import {
  Button,
  CardContent,
  CardHeader,
  CardTitle,
  MemberAvatar,
  Menu,
  MenuContent,
  MenuItem,
  MenuTrigger,
} from "@ui/elements";
import { beginPreparing } from "@ui/recipe/photo-choice";
import { EscapeGoesBack } from "@ui/screens/EscapeGoesBack";
import { refusedOffline } from "@ui/screens/offline";
import { useSessionStore, type ProfileChanges } from "@ui/state/session";
import { t } from "@ui/texts";
import "@ui/texts/account";
import { FieldRow, LabeledField } from "./LabeledField";
import { useMorventFamiliesLoader } from "./morvent-families-loader";
import { MorventFamilyPicker } from "./MorventFamilyPicker";
import { ProfileCard } from "./ProfileCard";

function storedPicture(profile: ProfileWithFamily | null): string | null {
  return profile?.avatar_path ? publicAvatarUrl(profile.avatar_path, profile.updated_at) : null;
}

/**
 * What a save does with the picture: a newly chosen file replaces it; with
 * neither a file nor a picture shown it is removed; otherwise the stored one
 * stays (the field is left out).
 */
export function avatarChange(file: File | null, preview: string | null): Pick<ProfileChanges, "avatarFile"> {
  if (file) return { avatarFile: file };
  if (preview === null) return { avatarFile: null };
  return {};
}

/** Display name, Morvent family and picture of the signed-in member. */
export function ProfileEditScreen() {
  const profile = useSessionStore((s) => s.profile);
  const navigate = useNavigate();
  const { families } = useMorventFamiliesLoader();
  const options = useMemo(() => families.map((f) => ({ value: f.id, label: f.name })), [families]);
  const fileInput = useRef<HTMLInputElement>(null);

  const [displayName, setDisplayName] = useState(profile?.display_name ?? "");
  const [familyId, setFamilyId] = useState<string | null>(profile?.morvent_family_id ?? null);
  const [avatarFile, setAvatarFile] = useState<File | null>(null);
  const [preview, setPreview] = useState<string | null>(() => storedPicture(profile));
  const [saving, setSaving] = useState(false);

  // The fields start from the profile as it is when the screen opens. Opened
  // before the profile has been read, they take it once it arrives, unless
  // something was entered meanwhile: a save from empty fields would
  // otherwise clear the family and remove the picture.
  const [filled, setFilled] = useState(profile !== null);
  const [edited, setEdited] = useState(false);
  if (!filled && profile !== null) {
    setFilled(true);
    if (!edited) {
      setDisplayName(profile.display_name ?? "");
      setFamilyId(profile.morvent_family_id ?? null);
      setPreview(storedPicture(profile));
    }
  }

  // A local preview holds the chosen file in memory until it is released:
  // when another preview takes its place and when the screen closes.
  useEffect(
    () => () => {
      if (preview?.startsWith("blob:")) URL.revokeObjectURL(preview);
    },
    [preview],
  );

  const changePicture = (file: File | null) => {
    setEdited(true);
    if (file) beginPreparing(file, "avatar");
    setAvatarFile(file);
    setPreview(file ? URL.createObjectURL(file) : null);
  };

  const onFileChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Emptied so that choosing the same file again is noticed.
    event.target.value = "";
    if (file) changePicture(file);
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (refusedOffline()) return;
    const name = displayName.trim();
    if (name === "") {
      toast.error(t("account.editProfile.errorDisplayName"));
      return;
    }
    setSaving(true);
    try {
      await useSessionStore
        .getState()
        .updateProfile({ displayName: name, morventFamilyId: familyId, ...avatarChange(avatarFile, preview) });
      toast.success(t("account.editProfile.successMessage"));
    } catch {
      toast.error(t("account.editProfile.errorSaveFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <ProfileCard route="/profile/edit">
      <EscapeGoesBack />
      <CardHeader>
        <CardTitle as="h1">{t("account.editProfile.title")}</CardTitle>
      </CardHeader>
      <CardContent>
        <form className="flex flex-col gap-4" onSubmit={(e) => void save(e)}>
          <div className="flex justify-center">
            <div className="relative">
              <MemberAvatar name={displayName} src={preview} size="5rem" textSize="1.5rem" />
              <Menu>
                <MenuTrigger asChild>
                  <button
                    type="button"
                    data-testid="avatar-menu-trigger"
                    aria-label={t("account.editProfile.avatarTitle")}
                    className="absolute right-0 bottom-0 flex size-7 items-center justify-center rounded-full bg-foreground text-background shadow-sm outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50"
                  >
                    <CameraIcon className="size-3.5" />
                  </button>
                </MenuTrigger>
                <MenuContent align="center">
                  <MenuItem onSelect={() => fileInput.current?.click()}>
                    <UploadIcon />
                    {t("account.editProfile.avatarChange")}
                  </MenuItem>
                  {preview !== null && (
                    <MenuItem variant="destructive" onSelect={() => changePicture(null)}>
                      <Trash2Icon />
                      {t("account.editProfile.avatarRemove")}
                    </MenuItem>
                  )}
                </MenuContent>
              </Menu>
              <input
                ref={fileInput}
                type="file"
                accept="image/*"
                data-testid="avatar-file-input"
                className="hidden"
                onChange={onFileChosen}
              />
            </div>
          </div>
          <LabeledField
            id="displayName"
            label={t("account.editProfile.displayNameLabel")}
            value={displayName}
            onChange={(e) => {
              setEdited(true);
              setDisplayName(e.target.value);
            }}
          />
          <FieldRow htmlFor="morventFamily" label={t("account.editProfile.morventFamilyLabel")}>
            <MorventFamilyPicker
              id="morventFamily"
              options={options}
              value={familyId}
              onChange={(id) => {
                setEdited(true);
                setFamilyId(id);
              }}
              placeholder={t("auth.register.morventFamilyPlaceholder")}
            />
          </FieldRow>
          <div className="flex items-center justify-between">
            <Button variant="outline" onClick={() => void navigate(-1)}>
              {t("common.cancel")}
            </Button>
            <Button type="submit" disabled={saving}>
              {saving ? t("common.loading") : t("account.editProfile.save")}
            </Button>
          </div>
        </form>
      </CardContent>
    </ProfileCard>
  );
}
