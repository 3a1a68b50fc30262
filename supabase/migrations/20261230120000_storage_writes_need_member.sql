-- An access token stays valid until it expires, also after its member
-- deleted the account. Rows in the tables point at the profile or the
-- user, so such a token can no longer write there; storage rows point at
-- nothing, and a picture uploaded into the deleted member's folder would
-- belong to nobody, removable by no member. Uploads and overwrites
-- therefore also need the member's profile, which goes with the account.

drop policy if exists "Members upload into their own folder" on storage.objects;
create policy "Members upload into their own folder"
  on storage.objects for insert to authenticated
  with check (bucket_id in ('recipe-images', 'avatars')
              and (storage.foldername(name))[1] = (select auth.uid())::text
              and exists (select 1 from public.profiles p where p.id = (select auth.uid())));

drop policy if exists "Members overwrite their own profile picture" on storage.objects;
create policy "Members overwrite their own profile picture"
  on storage.objects for update to authenticated
  using (bucket_id = 'avatars'
         and (storage.foldername(name))[1] = (select auth.uid())::text)
  with check (bucket_id = 'avatars'
              and (storage.foldername(name))[1] = (select auth.uid())::text
              and exists (select 1 from public.profiles p where p.id = (select auth.uid())));
