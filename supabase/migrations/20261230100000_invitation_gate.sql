-- Membership is checked by the service, not only by the app.
--
-- Visitors no longer read invitation codes: they ask one question,
-- "is this exact code valid and active?", through
-- is_invitation_code_valid. Sign-ups must carry such a code in their user
-- metadata (`invitation_code`); the auth service calls
-- before_user_created_hook before it creates a user (config.toml,
-- [auth.hook.before_user_created]) and refuses the sign-up when the hook
-- answers with an error. Members who exist already are not affected: the
-- hook runs only when a user is created.

-- Visitors and members can no longer list codes (or find one by filtering).
revoke select on public.invitation_codes from anon, authenticated;
drop policy "Everybody finds active invitation codes" on public.invitation_codes;

-- Whether p_code is an active invitation code, compared exactly (letter case
-- and blanks count; the app trims what was typed before it asks). Null and
-- unknown codes are not valid.
create function public.is_invitation_code_valid(p_code text) returns boolean
  language sql stable
  security definer
  set search_path = ''
as $$
  select exists (
    select from public.invitation_codes c
    where c.code = p_code and c.is_active
  )
$$;

revoke all on function public.is_invitation_code_valid(text) from public;
grant execute on function public.is_invitation_code_valid(text)
  to anon, authenticated, service_role, supabase_auth_admin;

-- The auth service's before-user-created hook. `event` holds the user about
-- to be created; its user metadata (`user_metadata`, or `raw_user_meta_data`
-- in the table's own naming) must hold a valid `invitation_code`. Answers
-- {} to allow the sign-up and {"error": {"http_code", "message"}} to refuse
-- it.
create function public.before_user_created_hook(event jsonb) returns jsonb
  language plpgsql stable
  set search_path = ''
as $$
declare
  v_metadata jsonb := coalesce(event -> 'user' -> 'user_metadata',
                               event -> 'user' -> 'raw_user_meta_data');
  v_code jsonb := v_metadata -> 'invitation_code';
begin
  if jsonb_typeof(v_code) = 'string'
     and public.is_invitation_code_valid(v_code #>> '{}') then
    return '{}'::jsonb;
  end if;
  return jsonb_build_object('error', jsonb_build_object(
    'http_code', 403,
    'message', 'Invalid invitation code'));
end
$$;

-- Only the auth service calls the hook; the data API's roles do not.
revoke all on function public.before_user_created_hook(jsonb)
  from public, anon, authenticated, service_role;
grant usage on schema public to supabase_auth_admin;
grant execute on function public.before_user_created_hook(jsonb) to supabase_auth_admin;
