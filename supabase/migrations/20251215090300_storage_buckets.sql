-- Picture buckets: recipe photos and profile pictures, both readable by
-- anyone through their public addresses. Members write only below the
-- folder named by their user id: <user id>/...
--
-- Public downloads do not consult these policies; they decide uploads,
-- overwrites and removals made with a member's token.

insert into storage.buckets (id, name, public, file_size_limit, allowed_mime_types)
values
  ('recipe-images', 'recipe-images', true, 10485760,
   array['image/jpeg', 'image/png', 'image/webp', 'image/gif']),
  ('avatars', 'avatars', true, 5242880,
   array['image/jpeg', 'image/png', 'image/webp', 'image/gif'])
on conflict (id) do update
  set public = excluded.public,
      file_size_limit = excluded.file_size_limit,
      allowed_mime_types = excluded.allowed_mime_types;

-- Reading the own rows is what overwriting and removing need.
create policy "Members read their own pictures"
  on storage.objects for select to authenticated
  using (bucket_id in ('recipe-images', 'avatars')
         and (storage.foldername(name))[1] = (select auth.uid())::text);

create policy "Members upload into their own folder"
  on storage.objects for insert to authenticated
  with check (bucket_id in ('recipe-images', 'avatars')
              and (storage.foldername(name))[1] = (select auth.uid())::text);

-- Only profile pictures are overwritten in place; recipe photos always get
-- a new name.
create policy "Members overwrite their own profile picture"
  on storage.objects for update to authenticated
  using (bucket_id = 'avatars'
         and (storage.foldername(name))[1] = (select auth.uid())::text)
  with check (bucket_id = 'avatars'
              and (storage.foldername(name))[1] = (select auth.uid())::text);

create policy "Members remove their own pictures"
  on storage.objects for delete to authenticated
  using (bucket_id in ('recipe-images', 'avatars')
         and (storage.foldername(name))[1] = (select auth.uid())::text);
