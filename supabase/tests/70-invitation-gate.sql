-- Sign-ups need an invitation code: is_invitation_code_valid answers for one
-- exact code, and before_user_created_hook (the auth service's sign-up hook)
-- allows a user whose metadata carries a valid code and refuses every other.
begin;
\ir helpers/callers.psql

select plan(18);

insert into public.invitation_codes (code, is_active) values ('TESTCODE-Gemischt', true);

-- The check function, as a visitor asks it.
create temporary table checks (code text, valid boolean, what text);
insert into checks values
  ('TESTCODE-ACTIVE', true, 'an active code is valid'),
  ('TESTCODE-OLD', false, 'an inactive code is not valid'),
  ('UNBEKANNT', false, 'an unknown code is not valid'),
  (null, false, 'no code is not valid'),
  ('', false, 'an empty code is not valid'),
  ('testcode-active', false, 'a code in other letter case is not valid'),
  ('TESTCODE-GEMISCHT', false, 'a mixed-case code typed in capitals is not valid'),
  ('TESTCODE-Gemischt', true, 'a mixed-case code typed exactly is valid'),
  (' TESTCODE-ACTIVE', false, 'a code with a leading blank is not valid (the app trims)'),
  ('TESTCODE-%', false, 'a pattern is not a code');

select is(tests.run_as('visitor', format('select is_invitation_code_valid(%L)::text', code)),
          valid::text, what)
from checks order by what;

-- The hook, called as the auth service calls it.
create function pg_temp.hook(event jsonb) returns jsonb
  language plpgsql
as $$
declare
  v_answer jsonb;
begin
  set local role supabase_auth_admin;
  v_answer := public.before_user_created_hook(event);
  reset role;
  return v_answer;
end
$$;

create function pg_temp.signup_event(metadata jsonb) returns jsonb
  language sql
as $$
  select jsonb_build_object(
    'metadata', jsonb_build_object('name', 'before-user-created'),
    'user', jsonb_build_object('id', gen_random_uuid(), 'email', 'neu@test.invalid',
                               'user_metadata', metadata))
$$;

create temporary table hook_cases (what text, event jsonb, allowed boolean);
insert into hook_cases values
  ('a sign-up with an active code is allowed',
   pg_temp.signup_event('{"display_name": "Neu", "invitation_code": "TESTCODE-ACTIVE"}'), true),
  ('a sign-up without a code is refused',
   pg_temp.signup_event('{"display_name": "Neu"}'), false),
  ('a sign-up with an inactive code is refused',
   pg_temp.signup_event('{"invitation_code": "TESTCODE-OLD"}'), false),
  ('a sign-up with an unknown code is refused',
   pg_temp.signup_event('{"invitation_code": "FALSCH"}'), false),
  ('a sign-up with the code as a number or list is refused',
   pg_temp.signup_event('{"invitation_code": ["TESTCODE-ACTIVE"]}'), false),
  ('a sign-up without user metadata is refused',
   '{"user": {"email": "neu@test.invalid"}}', false),
  ('a sign-up with the metadata under the table''s name is allowed',
   '{"user": {"raw_user_meta_data": {"invitation_code": "TESTCODE-ACTIVE"}}}', true);

select is(pg_temp.hook(event),
          case when allowed then '{}'::jsonb
               else '{"error": {"http_code": 403, "message": "Invalid invitation code"}}'::jsonb end,
          what)
from hook_cases order by what;

select ok(not has_function_privilege('anon', 'public.before_user_created_hook(jsonb)', 'execute')
          and not has_function_privilege('authenticated', 'public.before_user_created_hook(jsonb)', 'execute'),
          'the data API''s roles cannot call the hook');

select * from finish();
rollback;
