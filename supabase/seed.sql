-- Demo data for local development: categories, Morvent families, invitation
-- codes, three demo members and a collection of recipes with photos,
-- favourites and comments.
--
-- The demo members' passwords are public (README.md); never load this file
-- into a hosted project that real members use.
--
-- Photos: every recipe with a photo gets a row in storage.objects, bucket
-- "recipe-images", named <author id>/demo-<n>.png, and one for its card
-- variant <author id>/demo-<n>.card.webp. The file contents are not part of
-- the seed; the local emulator draws a picture for each such row.

-- Categories ------------------------------------------------------------------

insert into public.categories (id, name, sort_order) values
  ('c0000000-0000-4000-8000-000000000001', 'Frühstück', 10),
  ('c0000000-0000-4000-8000-000000000002', 'Suppen & Eintöpfe', 20),
  ('c0000000-0000-4000-8000-000000000003', 'Salate', 30),
  ('c0000000-0000-4000-8000-000000000004', 'Hauptgerichte', 40),
  ('c0000000-0000-4000-8000-000000000005', 'Aufläufe', 50),
  ('c0000000-0000-4000-8000-000000000006', 'Beilagen', 60),
  ('c0000000-0000-4000-8000-000000000007', 'Snacks', 70),
  ('c0000000-0000-4000-8000-000000000008', 'Desserts', 80),
  ('c0000000-0000-4000-8000-000000000009', 'Kuchen & Gebäck', 90),
  ('c0000000-0000-4000-8000-000000000010', 'Getränke', 100),
  ('c0000000-0000-4000-8000-000000000011', 'Lagerfeuerküche', 110)
on conflict (id) do nothing;

-- Morvent families: 50 × 25 invented place-like names, ids numbered in the
-- order of the two lists (f0000000-0000-4000-8000-000000000001 is the first
-- with the first, "Ahornbach").

insert into public.morvent_families (id, name)
select ('f0000000-0000-4000-8000-' || lpad(((a.i - 1) * 25 + b.j)::text, 12, '0'))::uuid,
       a.part || b.part
from unnest(array[
  'Ahorn', 'Amsel', 'Apfel', 'Bären', 'Berg', 'Birken', 'Blauen', 'Buchen',
  'Dachs', 'Distel', 'Eichen', 'Eisen', 'Elster', 'Erlen', 'Eschen', 'Falken',
  'Farn', 'Fichten', 'Finken', 'Fuchs', 'Ginster', 'Gold', 'Hasel', 'Heide',
  'Hirsch', 'Holunder', 'Kiefern', 'Kranich', 'Lärchen', 'Lerchen', 'Linden', 'Luchs',
  'Moos', 'Otter', 'Rabens', 'Reh', 'Rosen', 'Schlehen', 'Schwalben', 'Silber',
  'Sonnen', 'Stern', 'Tannen', 'Ulmen', 'Weiden', 'Wiesel', 'Wolfs', 'Zedern',
  'Zeisig', 'Quitten'
]) with ordinality as a(part, i)
cross join unnest(array[
  'bach', 'berg', 'born', 'brück', 'brunn', 'eck', 'feld', 'fels', 'furt',
  'grund', 'hain', 'hang', 'höhe', 'hof', 'holz', 'horst', 'kamp', 'mühle',
  'quell', 'ried', 'see', 'stein', 'tal', 'wald', 'wiese'
]) with ordinality as b(part, j)
on conflict do nothing;

-- Invitation codes ------------------------------------------------------------

insert into public.invitation_codes (code, is_active) values
  ('MORVENT2026', true),
  ('MORVENT2020', false)
on conflict (code) do nothing;

-- Demo members ------------------------------------------------------------------
-- Confirmed e-mail addresses, bcrypt password hashes, the sign-up metadata
-- and the profile the app would create from it. The hashes cost 10 as
-- those of sign-ups do: a cheaper hash would make a wrong password for a
-- demo account answer faster than an unknown address, telling them apart.

create temporary table demo_members (
  id uuid primary key,
  email text not null,
  password text not null,
  display_name text not null,
  morvent_family_id uuid
);

insert into demo_members values
  ('a0000000-0000-4000-8000-000000000001', 'anna@kellenglanz.test', 'KellenDemo1', 'Anna Beispiel',
   'f0000000-0000-4000-8000-000000000001'),
  ('a0000000-0000-4000-8000-000000000002', 'ben@kellenglanz.test', 'KellenDemo2', 'Ben Muster',
   'f0000000-0000-4000-8000-000000000277'),
  ('a0000000-0000-4000-8000-000000000003', 'clara@kellenglanz.test', 'KellenDemo3', 'Clara Probe',
   null);

insert into auth.users (
  instance_id, id, aud, role, email, encrypted_password, email_confirmed_at,
  confirmation_token, recovery_token, email_change_token_new, email_change,
  raw_app_meta_data, raw_user_meta_data, is_super_admin, created_at, updated_at)
select '00000000-0000-0000-0000-000000000000', m.id, 'authenticated', 'authenticated',
       m.email, extensions.crypt(m.password, extensions.gen_salt('bf', 10)),
       now() - interval '60 days',
       '', '', '', '',
       '{"provider": "email", "providers": ["email"]}'::jsonb,
       jsonb_build_object('display_name', m.display_name,
                          'morvent_family_id', m.morvent_family_id),
       false, now() - interval '60 days', now() - interval '60 days'
from demo_members m
on conflict (id) do nothing;

insert into auth.identities (
  provider_id, user_id, identity_data, provider, last_sign_in_at, created_at, updated_at)
select m.id::text, m.id,
       jsonb_build_object('sub', m.id::text, 'email', m.email,
                          'email_verified', true, 'phone_verified', false),
       'email', now() - interval '60 days', now() - interval '60 days', now() - interval '60 days'
from demo_members m
on conflict (provider_id, provider) do nothing;

insert into public.profiles (id, display_name, morvent_family_id, created_at, updated_at)
select m.id, m.display_name, m.morvent_family_id,
       now() - interval '60 days', now() - interval '60 days'
from demo_members m
on conflict (id) do nothing;

-- Recipes ---------------------------------------------------------------------
-- One JSON object per recipe: n (number), a (author: 1 Anna, 2 Ben,
-- 3 Clara), t (title), d (description), c (category name), m (minutes),
-- s (servings), p (has a photo), i (ingredients as [amount, unit, name]),
-- st (steps), tg (tags), u (utensils). Recipe n was published n × 17 hours
-- ago and has the id d0000000-0000-4000-8000-<n, 12 digits>.

create temporary table demo_recipes (doc jsonb not null);

insert into demo_recipes (doc)
select jsonb_array_elements($recipes$
[
{"n":1,"a":1,"t":"Kaiserschmarrn","d":"Fluffig zerrupfter Pfannkuchen mit Rosinen und Puderzucker – der Klassiker von der Hütte.","c":"Desserts","m":30,"s":4,"p":true,
 "i":[[250,"g","Mehl"],[0.5,"l","Milch"],[5,"Stk","Eier"],[40,"g","Zucker"],[1,"Prise","Salz"],[50,"g","Rosinen"],[40,"g","Butter"],[2,"EL","Puderzucker"]],
 "st":["Eier trennen. Eigelb mit Mehl, Milch, Zucker und Salz glatt rühren.","Eiweiß steif schlagen und vorsichtig unter den Teig heben.","Butter in einer großen Pfanne schmelzen, Teig hineingeben und die Rosinen darüberstreuen.","Wenn die Unterseite goldbraun ist, wenden, mit zwei Gabeln in Stücke reißen und fertig backen.","Mit Puderzucker bestäuben und sofort servieren."],
 "tg":["süß","Klassiker","Hütte"],"u":["Pfanne","Schneebesen","Rührschüssel"]},
{"n":2,"a":2,"t":"Linseneintopf","d":"Deftiger Eintopf, der eine ganze Gruppe satt macht und am zweiten Tag noch besser schmeckt.","c":"Suppen & Eintöpfe","m":60,"s":6,"p":true,
 "i":[[500,"g","Tellerlinsen"],[1500,"ml","Gemüsebrühe"],[2,"Stk","Karotten"],[300,"g","Kartoffeln"],[1,"Stk","Zwiebel"],[2,"EL","Essig"],[1,"TL","Senf"],[1,"Bund","Petersilie"],[null,null,"Salz und Pfeffer"]],
 "st":["Zwiebel, Karotten und Kartoffeln würfeln.","Zwiebel in etwas Öl glasig dünsten, Linsen und Brühe dazugeben und 30 Minuten köcheln lassen.","Karotten und Kartoffeln zugeben und weitere 20 Minuten garen.","Mit Essig, Senf, Salz und Pfeffer abschmecken und mit gehackter Petersilie bestreuen."],
 "tg":["vegan","deftig","Lagerküche"],"u":["großer Topf","Kochlöffel"]},
{"n":3,"a":3,"t":"Käsespätzle","d":"Selbst gehobelte Spätzle mit würzigem Bergkäse und knusprigen Röstzwiebeln.","c":"Hauptgerichte","m":45,"s":4,"p":true,
 "i":[[400,"g","Mehl"],[4,"Stk","Eier"],[150,"ml","Wasser"],[200,"g","Bergkäse"],[3,"Stk","Zwiebeln"],[30,"g","Butter"],[1,"Prise","Muskat"],[1,"TL","Salz"]],
 "st":["Mehl, Eier, Wasser und Salz zu einem zähen Teig schlagen, bis er Blasen wirft.","Zwiebeln in Ringe schneiden und in Butter goldbraun rösten.","Den Teig portionsweise in kochendes Salzwasser hobeln; schwimmen die Spätzle oben, abschöpfen.","Spätzle abwechselnd mit geriebenem Käse in eine warme Form schichten, mit Muskat würzen und mit den Zwiebeln belegen."],
 "tg":["Klassiker","schwäbisch"],"u":["Spätzlehobel","Topf","Schaumkelle","Auflaufform"]},
{"n":4,"a":1,"t":"Schwäbischer Kartoffelsalat","d":"Lauwarm mit Brühe angemacht, ganz ohne Mayonnaise.","c":"Salate","m":40,"s":6,"p":true,
 "i":[[1500,"g","festkochende Kartoffeln"],[0.25,"l","Gemüsebrühe"],[1,"Stk","Zwiebel"],[4,"EL","Weißweinessig"],[5,"EL","Sonnenblumenöl"],[1,"TL","Senf"],[1,"Bund","Schnittlauch"],[null,null,"Salz und Pfeffer"]],
 "st":["Kartoffeln in der Schale garen, pellen und noch warm in Scheiben schneiden.","Zwiebel fein würfeln und in der Brühe kurz aufkochen.","Brühe mit Essig, Senf, Salz und Pfeffer verrühren und über die Kartoffeln gießen.","Öl unterheben, mindestens 30 Minuten ziehen lassen und mit Schnittlauch bestreuen."],
 "tg":["vegan","Grillen","Beilage"],"u":["Topf","Schneidebrett","große Schüssel"]},
{"n":5,"a":2,"t":"Pfannkuchen","d":"Dünne Pfannkuchen, süß oder herzhaft zu füllen.","c":"Frühstück","m":20,"s":4,"p":true,
 "i":[[250,"g","Mehl"],[0.5,"l","Milch"],[3,"Stk","Eier"],[1,"Prise","Salz"],[2,"EL","Öl"]],
 "st":["Mehl, Milch, Eier und Salz zu einem glatten Teig verrühren und 10 Minuten quellen lassen.","Etwas Öl in der Pfanne erhitzen und eine dünne Schicht Teig hineingeben.","Von beiden Seiten goldgelb backen und nach Belieben füllen."],
 "tg":["schnell","süß","Kinder"],"u":["Pfanne","Schneebesen","Pfannenwender"]},
{"n":6,"a":3,"t":"Gemüsecurry mit Kichererbsen","d":"Cremiges Curry mit Kokosmilch, Paprika und Zucchini.","c":"Hauptgerichte","m":35,"s":4,"p":true,
 "i":[[1,"Dose","Kichererbsen"],[1,"Dose","Kokosmilch"],[2,"Stk","Paprika"],[1,"Stk","Zucchini"],[2,"EL","rote Currypaste"],[1,"Stk","Ingwer (daumengroß)"],[200,"g","Basmatireis"],[null,null,"Salz"]],
 "st":["Reis nach Packungsangabe kochen.","Paprika und Zucchini würfeln, Ingwer reiben.","Currypaste mit Ingwer in etwas Öl anschwitzen, Gemüse dazugeben und kurz braten.","Kokosmilch und abgetropfte Kichererbsen zugeben und 15 Minuten köcheln lassen. Mit Salz abschmecken."],
 "tg":["vegan","scharf","Curry"],"u":["Wok","Topf"]},
{"n":7,"a":1,"t":"Apfelstrudel","d":"Mit dünnem Strudelteig, Zimt und Rosinen – am besten noch warm.","c":"Kuchen & Gebäck","m":90,"s":8,"p":true,
 "i":[[1.2,"kg","Äpfel"],[1,"Packung","Strudelteig"],[80,"g","Zucker"],[1,"TL","Zimt"],[50,"g","Rosinen"],[60,"g","Butter"],[50,"g","Semmelbrösel"]],
 "st":["Äpfel schälen, entkernen und in dünne Scheiben schneiden; mit Zucker, Zimt und Rosinen mischen.","Semmelbrösel in der Hälfte der Butter anrösten.","Strudelteig auf einem Küchentuch auslegen, mit Butter bestreichen, Brösel und Äpfel darauf verteilen.","Mit Hilfe des Tuchs aufrollen und bei 190 °C etwa 40 Minuten backen."],
 "tg":["süß","Kaffee und Kuchen"],"u":["Backblech","Küchentuch","Backpinsel"]},
{"n":8,"a":2,"t":"Gemüselasagne","d":"Schichten aus Zucchini, Aubergine, Tomatensoße und Béchamel.","c":"Aufläufe","m":75,"s":6,"p":true,
 "i":[[250,"g","Lasagneplatten"],[2,"Stk","Zucchini"],[1,"Stk","Aubergine"],[2,"Dose","stückige Tomaten"],[0.75,"l","Milch"],[60,"g","Butter"],[60,"g","Mehl"],[200,"g","geriebener Käse"],[1,"TL","Oregano"]],
 "st":["Zucchini und Aubergine würfeln, anbraten, Tomaten und Oregano dazugeben und 10 Minuten köcheln.","Für die Béchamel Butter schmelzen, Mehl einrühren und nach und nach die Milch unterschlagen.","Soßen und Platten abwechselnd in eine Form schichten, mit Béchamel und Käse abschließen.","Bei 180 °C etwa 40 Minuten backen."],
 "tg":["Ofen","Gruppe"],"u":["Auflaufform","Topf","Pfanne","Schneebesen"]},
{"n":9,"a":3,"t":"Ofenkartoffeln mit Kräuterquark","d":"Einfach, günstig und für viele Leute leicht zu machen.","c":"Hauptgerichte","m":50,"s":4,"p":true,
 "i":[[1200,"g","Kartoffeln"],[500,"g","Quark"],[1,"Becher","Schmand"],[1,"Bund","Kräuter"],[2,"EL","Olivenöl"],[1,"TL","Salz"]],
 "st":["Kartoffeln waschen, halbieren, mit Öl und Salz mischen und auf ein Blech legen.","Bei 200 °C etwa 40 Minuten backen, bis sie goldbraun sind.","Quark mit Schmand und gehackten Kräutern verrühren und abschmecken."],
 "tg":["günstig","Gruppe"],"u":["Backblech","Schüssel"]},
{"n":10,"a":1,"t":"Bircher Müsli","d":"Am Vorabend angesetzt, morgens nur noch mit frischem Obst anrichten.","c":"Frühstück","m":10,"s":2,"p":true,
 "i":[[100,"g","Haferflocken"],[200,"ml","Milch"],[1,"Becher","Joghurt"],[1,"Stk","Apfel"],[2,"EL","Honig"],[30,"g","Haselnüsse"]],
 "st":["Haferflocken mit Milch und Joghurt verrühren und über Nacht kalt stellen.","Apfel grob reiben und mit dem Honig unterrühren.","Mit gehackten Haselnüssen bestreut servieren."],
 "tg":["schnell","Frühstück"],"u":["Schüssel","Reibe"]},
{"n":11,"a":2,"t":"Tomatensuppe","d":"Aus reifen Tomaten, mit einem Schuss Sahne und frischem Basilikum.","c":"Suppen & Eintöpfe","m":30,"s":4,"p":true,
 "i":[[1,"kg","Tomaten"],[1,"Stk","Zwiebel"],[2,"Stk","Knoblauchzehen"],[500,"ml","Gemüsebrühe"],[100,"ml","Sahne"],[1,"Bund","Basilikum"]],
 "st":["Zwiebel und Knoblauch würfeln und in Olivenöl anschwitzen.","Tomaten grob schneiden, dazugeben, mit Brühe aufgießen und 20 Minuten köcheln.","Fein pürieren, Sahne einrühren und mit Basilikum servieren."],
 "tg":["Suppe","Sommer"],"u":["Topf","Pürierstab"]},
{"n":12,"a":3,"t":"Stockbrot","d":"Der Teig für den Abend am Lagerfeuer.","c":"Lagerfeuerküche","m":20,"s":8,"p":true,
 "i":[[1,"kg","Mehl"],[1,"Packung","Trockenhefe"],[600,"ml","lauwarmes Wasser"],[2,"TL","Salz"],[1,"TL","Zucker"],[4,"EL","Öl"]],
 "st":["Mehl mit Hefe, Salz und Zucker mischen.","Wasser und Öl dazugeben und alles zu einem glatten Teig kneten.","Zugedeckt eine Stunde gehen lassen.","Teigstränge um Stöcke wickeln und über der Glut rundum backen."],
 "tg":["Lagerfeuer","vegan","Kinder"],"u":["Schüssel","Stöcke","Geschirrtuch"]},
{"n":13,"a":1,"t":"Rote-Bete-Salat mit Apfel","d":null,"c":"Salate","m":null,"s":4,"p":false,
 "i":[[500,"g","gekochte Rote Bete"],[1,"Stk","Apfel"],[2,"EL","Walnüsse"],[3,"EL","Öl"],[2,"EL","Apfelessig"],[null,null,"Salz"]],
 "st":["Rote Bete und Apfel in feine Stifte schneiden.","Aus Öl, Essig und Salz ein Dressing rühren und untermischen.","Mit gehackten Walnüssen bestreuen."],
 "tg":["vegan","Winter"],"u":["Schneidebrett"]},
{"n":14,"a":2,"t":"Quarkkeulchen","d":"Sächsische Kartoffel-Quark-Küchlein mit Zimt und Zucker.","c":"Desserts","m":40,"s":4,"p":true,
 "i":[[500,"g","gekochte Kartoffeln vom Vortag"],[250,"g","Quark"],[2,"Stk","Eier"],[100,"g","Mehl"],[50,"g","Zucker"],[1,"Packung","Vanillezucker"],[1,"TL","Zimt"]],
 "st":["Kartoffeln fein reiben und mit Quark, Eiern, Mehl, Zucker und Vanillezucker verkneten.","Kleine flache Küchlein formen.","In Öl von beiden Seiten goldbraun braten und mit Zimtzucker bestreuen."],
 "tg":["süß","Resteverwertung"],"u":["Reibe","Pfanne"]},
{"n":15,"a":3,"t":"Grießbrei","d":"Cremig, warm und in einer Viertelstunde fertig.","c":"Desserts","m":15,"s":2,"p":true,
 "i":[[0.5,"l","Milch"],[60,"g","Weichweizengrieß"],[2,"EL","Zucker"],[1,"Prise","Salz"],[1,"TL","Zimt"]],
 "st":["Milch mit Zucker und Salz aufkochen.","Grieß unter Rühren einrieseln lassen und bei kleiner Hitze 5 Minuten quellen lassen.","Mit Zimt bestreut servieren."],
 "tg":["süß","schnell","Kinder"],"u":["Topf","Schneebesen"]},
{"n":16,"a":1,"t":"Chili sin Carne","d":"Mit roten Linsen statt Hackfleisch – im großen Topf für die ganze Gruppe.","c":"Hauptgerichte","m":50,"s":6,"p":true,
 "i":[[2,"Dose","Kidneybohnen"],[1,"Dose","Mais"],[2,"Dose","gehackte Tomaten"],[150,"g","rote Linsen"],[2,"Stk","Paprika"],[2,"Stk","Zwiebeln"],[1,"TL","Kreuzkümmel"],[1,"TL","Chiliflocken"]],
 "st":["Zwiebeln und Paprika würfeln und in Öl anbraten.","Gewürze kurz mitrösten, Tomaten und Linsen dazugeben und 20 Minuten köcheln.","Bohnen und Mais abspülen, zugeben und weitere 10 Minuten ziehen lassen."],
 "tg":["vegan","scharf","Gruppe"],"u":["großer Topf","Dosenöffner"]},
{"n":17,"a":2,"t":"Flammkuchen","d":"Hauchdünner Boden mit Crème fraîche, Zwiebeln und Räuchertofu.","c":"Hauptgerichte","m":35,"s":2,"p":true,
 "i":[[250,"g","Mehl"],[125,"ml","Wasser"],[2,"EL","Öl"],[1,"Becher","Crème fraîche"],[2,"Stk","Zwiebeln"],[100,"g","Räuchertofu"],[1,"Prise","Salz"]],
 "st":["Mehl, Wasser, Öl und Salz zu einem glatten Teig kneten und dünn ausrollen.","Mit Crème fraîche bestreichen, mit Zwiebelringen und Tofuwürfeln belegen.","Bei höchster Stufe etwa 12 Minuten backen."],
 "tg":["Ofen","schnell"],"u":["Nudelholz","Backblech"]},
{"n":18,"a":3,"t":"Bratkartoffeln","d":"Knusprig aus der gusseisernen Pfanne.","c":null,"m":30,"s":4,"p":false,
 "i":[[1,"kg","Pellkartoffeln vom Vortag"],[2,"Stk","Zwiebeln"],[3,"EL","Butterschmalz"],[1,"TL","Kümmel"],[null,null,"Salz und Pfeffer"]],
 "st":["Kartoffeln in Scheiben schneiden.","Im heißen Fett ohne Wenden anbraten, bis sie unten knusprig sind.","Zwiebeln und Kümmel dazugeben, wenden und fertig braten. Würzen."],
 "tg":["deftig","Resteverwertung"],"u":["gusseiserne Pfanne","Pfannenwender"]},
{"n":19,"a":1,"t":"Apfelrotkohl","d":"Festtagsbeilage, die sich gut vorbereiten lässt.","c":"Beilagen","m":60,"s":6,"p":true,
 "i":[[1,"Stk","Rotkohl"],[2,"Stk","Äpfel"],[1,"Stk","Zwiebel"],[3,"EL","Rotweinessig"],[2,"EL","Zucker"],[2,"Stk","Lorbeerblätter"],[200,"ml","Apfelsaft"]],
 "st":["Rotkohl fein hobeln, Äpfel und Zwiebel würfeln.","Zwiebel anschwitzen, Zucker karamellisieren lassen, Kohl und Äpfel dazugeben.","Mit Essig und Apfelsaft ablöschen, Lorbeer dazugeben und 45 Minuten schmoren."],
 "tg":["Weihnachten","vegan","Beilage"],"u":["Gemüsehobel","Schmortopf"]},
{"n":20,"a":2,"t":"Semmelknödel","d":"Aus altbackenen Brötchen – nichts wird weggeworfen.","c":"Beilagen","m":45,"s":4,"p":true,
 "i":[[8,"Stk","Brötchen vom Vortag"],[250,"ml","Milch"],[3,"Stk","Eier"],[1,"Stk","Zwiebel"],[1,"Bund","Petersilie"],[1,"Prise","Muskat"]],
 "st":["Brötchen in Würfel schneiden und mit warmer Milch übergießen.","Zwiebel würfeln und andünsten; mit Eiern, Petersilie und Muskat zu den Brötchen geben und verkneten.","Mit nassen Händen Knödel formen und in siedendem Salzwasser 20 Minuten ziehen lassen."],
 "tg":["Resteverwertung","bayerisch"],"u":["Topf","Schüssel","Schaumkelle"]},
{"n":21,"a":3,"t":"Pilzrahmgeschnetzeltes","d":"Champignons in Sahnesoße, passt zu Spätzle, Reis oder Knödeln.","c":"Hauptgerichte","m":25,"s":4,"p":true,
 "i":[[600,"g","Champignons"],[1,"Stk","Zwiebel"],[200,"ml","Sahne"],[1,"EL","Mehl"],[1,"Bund","Petersilie"],[null,null,"Salz und Pfeffer"]],
 "st":["Pilze in Scheiben schneiden und portionsweise scharf anbraten.","Zwiebel zugeben, mit Mehl bestäuben und mit Sahne ablöschen.","Einige Minuten köcheln lassen, würzen und mit Petersilie bestreuen."],
 "tg":["schnell","Pilze"],"u":["Pfanne"]},
{"n":22,"a":1,"t":"Bananenbrot","d":"Saftig und die beste Verwendung für braune Bananen.","c":"Kuchen & Gebäck","m":70,"s":12,"p":true,
 "i":[[3,"Stk","reife Bananen"],[250,"g","Mehl"],[100,"g","Zucker"],[80,"ml","Öl"],[1,"Packung","Backpulver"],[1,"Prise","Salz"]],
 "st":["Bananen zerdrücken und mit Zucker und Öl verrühren.","Mehl, Backpulver und Salz unterheben.","In eine Kastenform füllen und bei 175 °C etwa 55 Minuten backen."],
 "tg":["vegan","Resteverwertung","süß"],"u":["Kastenform","Gabel","Schüssel"]},
{"n":23,"a":2,"t":"Hefezopf","d":"Für das Sonntagsfrühstück im Lager – schön geflochten.","c":"Kuchen & Gebäck","m":120,"s":12,"p":true,
 "i":[[500,"g","Mehl"],[1,"Packung","Trockenhefe"],[250,"ml","Milch"],[80,"g","Zucker"],[80,"g","Butter"],[1,"Stk","Ei"],[1,"Prise","Salz"]],
 "st":["Milch und Butter lauwarm erwärmen.","Mit Mehl, Hefe, Zucker, Salz und dem Eigelb zu einem glatten Teig kneten und eine Stunde gehen lassen.","Drei Stränge formen, zu einem Zopf flechten, mit Eiweiß bestreichen.","Bei 180 °C etwa 30 Minuten backen."],
 "tg":["Frühstück","Sonntag"],"u":["Backblech","Backpinsel","Schüssel"]},
{"n":24,"a":3,"t":"Porridge mit Beeren","d":"Wärmt an kalten Morgen im Zelt.","c":"Frühstück","m":10,"s":2,"p":true,
 "i":[[80,"g","Haferflocken"],[400,"ml","Haferdrink"],[150,"g","Beeren"],[1,"EL","Ahornsirup"],[1,"Prise","Salz"]],
 "st":["Haferflocken mit Haferdrink und Salz aufkochen.","Unter Rühren 5 Minuten sämig köcheln lassen.","Mit Beeren und Ahornsirup servieren."],
 "tg":["vegan","schnell","Frühstück"],"u":["Topf","Kochlöffel"]},
{"n":25,"a":1,"t":"Gurkensalat mit Dill","d":"Erfrischend und in einer Viertelstunde fertig.","c":"Salate","m":15,"s":4,"p":false,
 "i":[[2,"Stk","Salatgurken"],[1,"Becher","Joghurt"],[1,"Bund","Dill"],[1,"EL","Zitronensaft"],[1,"Prise","Zucker"],[null,null,"Salz"]],
 "st":["Gurken in dünne Scheiben hobeln, salzen und 10 Minuten ziehen lassen.","Wasser abgießen.","Mit Joghurt, Zitronensaft, Zucker und gehacktem Dill mischen."],
 "tg":["Sommer","schnell"],"u":["Gemüsehobel","Schüssel"]},
{"n":26,"a":2,"t":"Kürbissuppe","d":"Hokkaido mit Ingwer und Kokosmilch – samtig und leuchtend orange.","c":"Suppen & Eintöpfe","m":45,"s":6,"p":true,
 "i":[[1.5,"kg","Hokkaidokürbis"],[1,"Stk","Zwiebel"],[1,"Dose","Kokosmilch"],[750,"ml","Gemüsebrühe"],[1,"Stk","Ingwer (daumengroß)"],[1,"TL","Currypulver"]],
 "st":["Kürbis entkernen und mit Schale würfeln, Zwiebel und Ingwer hacken.","Alles in Öl anschwitzen, Curry kurz mitrösten und mit Brühe aufgießen.","25 Minuten köcheln, Kokosmilch zugeben und fein pürieren."],
 "tg":["vegan","Herbst","Suppe"],"u":["großer Topf","Pürierstab"]},
{"n":27,"a":3,"t":"Nudelauflauf mit Brokkoli","d":"Überbacken mit Käse, ein Liebling bei den Kleinen.","c":"Aufläufe","m":50,"s":4,"p":true,
 "i":[[400,"g","Nudeln"],[1,"Stk","Brokkoli"],[200,"ml","Sahne"],[200,"ml","Milch"],[150,"g","geriebener Käse"],[3,"Stk","Eier"],[1,"Prise","Muskat"]],
 "st":["Nudeln bissfest kochen, Brokkoli in den letzten 3 Minuten mitgaren.","Sahne, Milch, Eier und Muskat verquirlen.","Nudeln und Brokkoli in eine Form geben, Guss darübergießen, mit Käse bestreuen und bei 200 °C 25 Minuten backen."],
 "tg":["Kinder","Ofen"],"u":["Auflaufform","Topf"]},
{"n":28,"a":1,"t":"Falafel-Wraps","d":"Selbst gemachte Falafel mit Joghurtsoße im Fladen.","c":"Hauptgerichte","m":40,"s":4,"p":true,
 "i":[[1,"Dose","Kichererbsen"],[1,"Stk","Zwiebel"],[1,"Bund","Petersilie"],[2,"EL","Mehl"],[1,"TL","Kreuzkümmel"],[4,"Stk","Weizentortillas"],[1,"Becher","Joghurt"]],
 "st":["Kichererbsen abtropfen lassen und mit Zwiebel, Petersilie, Mehl und Kreuzkümmel grob pürieren.","Kleine Bällchen formen und in Öl rundum braten.","Wraps mit Salat, Falafel und Joghurtsoße füllen und einrollen."],
 "tg":["orientalisch","Wraps"],"u":["Pürierstab","Pfanne"]},
{"n":29,"a":2,"t":"Schokobananen vom Lagerfeuer","d":null,"c":"Lagerfeuerküche","m":15,"s":6,"p":false,
 "i":[[6,"Stk","Bananen"],[100,"g","Schokolade"]],
 "st":["Bananen mit Schale längs einschneiden.","Schokoladenstücke in den Schlitz stecken.","In Alufolie wickeln und 10 Minuten in die Glut legen."],
 "tg":["Lagerfeuer","süß","Kinder"],"u":["Alufolie","Grillzange"]},
{"n":30,"a":3,"t":"Gemüsebrühe selbst gemacht","d":"Grundrezept für einen Vorrat an Brühe.","c":null,"m":90,"s":10,"p":false,
 "i":[[3,"l","Wasser"],[2,"Stk","Karotten"],[200,"g","Knollensellerie"],[1,"Stk","Lauch"],[1,"Stk","Zwiebel"],[1,"Bund","Petersilie"],[1,"TL","Pfefferkörner"]],
 "st":["Gemüse grob schneiden, die Zwiebel mit Schale halbieren und in einem Topf ohne Fett anrösten.","Mit Wasser auffüllen, Petersilie und Pfefferkörner dazugeben.","Eineinhalb Stunden leise köcheln lassen und durch ein Sieb gießen."],
 "tg":["vegan","Grundrezept"],"u":["großer Topf","Sieb"]},
{"n":31,"a":1,"t":"Erdbeer-Tiramisu","d":"Sommerliche Variante ohne Kaffee.","c":"Desserts","m":30,"s":8,"p":true,
 "i":[[500,"g","Erdbeeren"],[250,"g","Mascarpone"],[250,"g","Quark"],[1,"Packung","Löffelbiskuits"],[80,"g","Zucker"],[100,"ml","Orangensaft"]],
 "st":["Mascarpone, Quark und Zucker glatt rühren.","Biskuits in Orangensaft tauchen und eine Form damit auslegen.","Creme und geschnittene Erdbeeren darauf schichten, wiederholen und mindestens zwei Stunden kühlen."],
 "tg":["Sommer","süß"],"u":["Auflaufform","Schüssel"]},
{"n":32,"a":2,"t":"Zucchini-Puffer","d":"Knusprig mit Feta – gut, wenn der Garten zu viele Zucchini liefert.","c":"Hauptgerichte","m":30,"s":4,"p":true,
 "i":[[2,"Stk","Zucchini"],[2,"Stk","Eier"],[4,"EL","Mehl"],[50,"g","Feta"],[1,"Prise","Salz"],[3,"EL","Öl"]],
 "st":["Zucchini raspeln, salzen und nach 10 Minuten gut ausdrücken.","Mit Eiern, Mehl und zerbröseltem Feta mischen.","Kleine Puffer in heißem Öl von beiden Seiten goldbraun braten."],
 "tg":["Sommer","Garten"],"u":["Reibe","Pfanne"]},
{"n":33,"a":3,"t":"Spinat-Ricotta-Cannelloni","d":"Gefüllte Nudelröhren in Tomatensoße.","c":"Aufläufe","m":60,"s":4,"p":true,
 "i":[[250,"g","Cannelloni"],[450,"g","Blattspinat (TK)"],[250,"g","Ricotta"],[1,"Dose","passierte Tomaten"],[100,"g","Parmesan-Ersatz (vegetarisch)"],[1,"Stk","Knoblauchzehe"]],
 "st":["Spinat auftauen, ausdrücken und mit Ricotta und Knoblauch mischen.","Die Cannelloni mit der Masse füllen.","Tomaten in eine Form gießen, Röhren hineinlegen, mit Käse bestreuen und bei 180 °C 35 Minuten backen."],
 "tg":["Ofen","italienisch"],"u":["Auflaufform","Spritzbeutel"]},
{"n":34,"a":1,"t":"Linsen-Bolognese","d":"Herzhafte Soße aus roten Linsen für Spaghetti.","c":"Hauptgerichte","m":40,"s":4,"p":true,
 "i":[[150,"g","rote Linsen"],[1,"Dose","stückige Tomaten"],[1,"Stk","Karotte"],[500,"g","Spaghetti"],[1,"EL","Tomatenmark"],[1,"TL","Oregano"],[null,null,"Salz und Pfeffer"]],
 "st":["Karotte fein würfeln und mit Tomatenmark anrösten.","Linsen, Tomaten und 300 ml Wasser dazugeben und 15 Minuten köcheln lassen.","Spaghetti kochen und mit der Soße servieren."],
 "tg":["vegan","italienisch","günstig"],"u":["Topf","Sieb"]},
{"n":35,"a":2,"t":"Marmorkuchen","d":"Der Rührkuchen für jeden Geburtstag.","c":"Kuchen & Gebäck","m":80,"s":16,"p":true,
 "i":[[250,"g","Butter"],[250,"g","Zucker"],[5,"Stk","Eier"],[375,"g","Mehl"],[1,"Packung","Backpulver"],[125,"ml","Milch"],[2,"EL","Kakao"]],
 "st":["Butter und Zucker cremig schlagen, Eier einzeln unterrühren.","Mehl mit Backpulver abwechselnd mit der Milch unterrühren.","Ein Drittel des Teigs mit Kakao färben, beide Teige in eine Gugelhupfform schichten und mit einer Gabel marmorieren.","Bei 175 °C etwa 55 Minuten backen."],
 "tg":["Geburtstag","süß"],"u":["Gugelhupfform","Handrührgerät"]},
{"n":36,"a":3,"t":"Kräuterbutter","d":null,"c":null,"m":null,"s":8,"p":false,
 "i":[[250,"g","weiche Butter"],[1,"Bund","gemischte Kräuter"],[1,"Stk","Knoblauchzehe"],[1,"Prise","Salz"]],
 "st":["Kräuter fein hacken, Knoblauch pressen.","Mit Butter und Salz verkneten und kalt stellen."],
 "tg":["Grillen"],"u":[]},
{"n":37,"a":1,"t":"Heiße Schokolade für die Gruppe","d":"Für zehn durchgefrorene Wanderer nach der Nachtwanderung.","c":"Getränke","m":15,"s":10,"p":true,
 "i":[[2,"l","Milch"],[200,"g","Zartbitterschokolade"],[4,"EL","Zucker"],[1,"Prise","Zimt"]],
 "st":["Milch erhitzen, aber nicht kochen lassen.","Gehackte Schokolade und Zucker einrühren, bis alles geschmolzen ist.","Mit Zimt abschmecken und heiß ausschenken."],
 "tg":["Winter","Gruppe","süß"],"u":["großer Topf","Schneebesen","Kelle"]},
{"n":38,"a":2,"t":"Zitronenlimonade","d":"Selbst gemacht mit frischer Minze.","c":"Getränke","m":10,"s":8,"p":true,
 "i":[[1.5,"l","kaltes Wasser"],[4,"Stk","Zitronen"],[100,"g","Zucker"],[1,"Bund","Minze"]],
 "st":["Zitronen auspressen und den Saft mit dem Zucker verrühren, bis er sich löst.","Mit kaltem Wasser auffüllen und Minzblätter dazugeben.","Gut gekühlt servieren."],
 "tg":["Sommer","vegan"],"u":["Zitruspresse","Krug"]},
{"n":39,"a":3,"t":"Ofengemüse mit Rosmarin","d":"Buntes Gemüse vom Blech.","c":"Beilagen","m":45,"s":4,"p":true,
 "i":[[500,"g","Süßkartoffeln"],[2,"Stk","Paprika"],[1,"Stk","Zucchini"],[2,"Stk","rote Zwiebeln"],[4,"EL","Olivenöl"],[1,"TL","Rosmarin"]],
 "st":["Gemüse in mundgerechte Stücke schneiden.","Mit Öl, Rosmarin und Salz mischen und auf einem Blech verteilen.","Bei 200 °C etwa 35 Minuten rösten."],
 "tg":["vegan","Ofen"],"u":["Backblech"]},
{"n":40,"a":1,"t":"Shakshuka","d":"Eier in würziger Tomaten-Paprika-Soße, direkt aus der Pfanne.","c":"Frühstück","m":25,"s":2,"p":true,
 "i":[[1,"Dose","stückige Tomaten"],[1,"Stk","Paprika"],[1,"Stk","Zwiebel"],[4,"Stk","Eier"],[1,"TL","Paprikapulver"],[0.5,"Bund","Petersilie"],[2,"Scheibe","Bauernbrot"]],
 "st":["Zwiebel und Paprika anbraten, Paprikapulver kurz mitrösten.","Tomaten dazugeben und 10 Minuten einkochen.","Mulden formen, die Eier hineinschlagen und zugedeckt stocken lassen. Mit Petersilie bestreuen."],
 "tg":["Frühstück","orientalisch"],"u":["Pfanne mit Deckel"]},
{"n":41,"a":2,"t":"Waffeln","d":"Herzwaffeln für das Gruppenfest.","c":"Kuchen & Gebäck","m":30,"s":6,"p":true,
 "i":[[125,"g","Butter"],[75,"g","Zucker"],[3,"Stk","Eier"],[250,"g","Mehl"],[250,"ml","Milch"],[1,"TL","Backpulver"]],
 "st":["Butter und Zucker schaumig rühren, Eier unterrühren.","Mehl, Backpulver und Milch zu einem glatten Teig einarbeiten.","Im heißen Waffeleisen portionsweise goldbraun backen."],
 "tg":["süß","Fest"],"u":["Waffeleisen","Schüssel","Schöpfkelle"]},
{"n":42,"a":3,"t":"Hummus","d":"Cremiger Kichererbsendip zu Brot und Gemüsesticks.","c":"Snacks","m":10,"s":6,"p":true,
 "i":[[1,"Dose","Kichererbsen"],[3,"EL","Tahin"],[1,"Stk","Zitrone"],[1,"Stk","Knoblauchzehe"],[4,"EL","Olivenöl"],[1,"Prise","Salz"]],
 "st":["Kichererbsen abgießen, etwas Kochwasser aufheben.","Mit Tahin, Zitronensaft, Knoblauch, Öl und Salz fein pürieren; mit Kochwasser cremig machen."],
 "tg":["vegan","Dip","schnell"],"u":["Pürierstab"]},
{"n":43,"a":1,"t":"Obstsalat","d":null,"c":null,"m":null,"s":4,"p":false,
 "i":[[2,"Stk","Äpfel"],[2,"Stk","Bananen"],[250,"g","Weintrauben"],[1,"Stk","Orange"],[1,"EL","Zitronensaft"]],
 "st":["Obst klein schneiden und mit Zitronensaft mischen."],
 "tg":[],"u":[]},
{"n":44,"a":2,"t":"Kartoffelpuffer mit Apfelmus","d":"Reibekuchen wie vom Weihnachtsmarkt.","c":"Hauptgerichte","m":40,"s":4,"p":true,
 "i":[[1200,"g","mehligkochende Kartoffeln"],[1,"Stk","Zwiebel"],[2,"Stk","Eier"],[3,"EL","Mehl"],[1,"Prise","Salz"],[6,"EL","Öl"],[1,"Becher","Apfelmus"]],
 "st":["Kartoffeln und Zwiebel fein reiben und gut ausdrücken.","Mit Eiern, Mehl und Salz mischen.","Flache Puffer in reichlich heißem Öl knusprig braten und mit Apfelmus servieren."],
 "tg":["Winter","Klassiker"],"u":["Reibe","Pfanne","Küchentuch"]}
]
$recipes$::jsonb);

create temporary view demo_recipe_rows as
select ('d0000000-0000-4000-8000-' || lpad(doc ->> 'n', 12, '0'))::uuid as id,
       (doc ->> 'n')::integer as n,
       ('a0000000-0000-4000-8000-' || lpad(doc ->> 'a', 12, '0'))::uuid as author_id,
       doc
from demo_recipes;

insert into public.recipes (
  id, title, description, image_path, prep_time_minutes, servings,
  category_id, author_id, created_at, updated_at)
select r.id, r.doc ->> 't', r.doc ->> 'd',
       case when (r.doc ->> 'p')::boolean
            then r.author_id::text || '/demo-' || r.n || '.png' end,
       (r.doc ->> 'm')::integer, (r.doc ->> 's')::integer,
       c.id, r.author_id,
       now() - r.n * interval '17 hours', now() - r.n * interval '17 hours'
from demo_recipe_rows r
left join public.categories c on c.name = r.doc ->> 'c'
on conflict (id) do nothing;

insert into public.ingredients (recipe_id, amount, unit, name, sort_order)
select r.id, (i.item ->> 0)::numeric, i.item ->> 1, i.item ->> 2, (i.pos - 1)::integer
from demo_recipe_rows r
cross join lateral jsonb_array_elements(r.doc -> 'i') with ordinality as i(item, pos)
where not exists (select from public.ingredients x where x.recipe_id = r.id);

insert into public.steps (recipe_id, instruction, sort_order)
select r.id, s.item #>> '{}', (s.pos - 1)::integer
from demo_recipe_rows r
cross join lateral jsonb_array_elements(r.doc -> 'st') with ordinality as s(item, pos)
where not exists (select from public.steps x where x.recipe_id = r.id);

insert into public.recipe_tags (recipe_id, tag, created_at)
select r.id, t.item #>> '{}', now() - r.n * interval '17 hours' + t.pos * interval '1 millisecond'
from demo_recipe_rows r
cross join lateral jsonb_array_elements(r.doc -> 'tg') with ordinality as t(item, pos)
on conflict (recipe_id, tag) do nothing;

insert into public.recipe_utensils (recipe_id, name, created_at)
select r.id, u.item #>> '{}', now() - r.n * interval '17 hours' + u.pos * interval '1 millisecond'
from demo_recipe_rows r
cross join lateral jsonb_array_elements(r.doc -> 'u') with ordinality as u(item, pos)
on conflict (recipe_id, name) do nothing;

-- Allergens and vegan marks, as the authors set them. Only recipes that have
-- none yet get them, so marks changed since the first load stay.
update public.recipes r
set allergens = m.allergens::text[], is_vegan = m.is_vegan
from (values
  (1, '{gluten,eggs,milk,sulphites}', false), (2, '{celery,mustard}', true), (3, '{gluten,eggs,milk}', false), (4, '{celery,mustard,sulphites}', true),
  (5, '{gluten,eggs,milk}', false), (6, '{}', true), (7, '{gluten,milk,sulphites}', false), (8, '{gluten,milk}', false),
  (9, '{milk}', false), (10, '{gluten,milk,nuts}', false), (11, '{milk,celery}', false), (12, '{gluten}', true),
  (13, '{nuts}', true), (14, '{gluten,eggs,milk}', false), (15, '{gluten,milk}', false), (16, '{}', true),
  (17, '{gluten,soy,milk}', false), (18, '{milk}', false), (19, '{sulphites}', true), (20, '{gluten,eggs,milk}', false),
  (21, '{gluten,milk}', false), (22, '{gluten}', true), (23, '{gluten,eggs,milk}', false), (24, '{gluten}', true),
  (25, '{milk}', false), (26, '{celery}', true), (27, '{gluten,eggs,milk}', false), (28, '{gluten,milk}', false),
  (29, '{soy,milk}', false), (30, '{celery}', true), (31, '{gluten,eggs,milk}', false), (32, '{gluten,eggs,milk}', false),
  (33, '{gluten,milk}', false), (34, '{gluten}', true), (35, '{gluten,eggs,milk}', false), (36, '{milk}', false),
  (37, '{milk}', false), (38, '{}', true), (39, '{}', true), (40, '{gluten,eggs}', false),
  (41, '{gluten,eggs,milk}', false), (42, '{sesame}', true), (43, '{}', true), (44, '{gluten,eggs}', false)
) as m(n, allergens, is_vegan)
where r.id = ('d0000000-0000-4000-8000-' || lpad(m.n::text, 12, '0'))::uuid
  and r.allergens = '{}' and not r.is_vegan;

-- The photos' storage rows, owned by the recipe's author, and beside each
-- its card variant (<author id>/demo-<n>.card.webp).
insert into storage.objects (bucket_id, name, owner, owner_id, metadata, created_at, updated_at)
select 'recipe-images', o.name, r.author_id, r.author_id::text,
       jsonb_build_object('mimetype', o.mimetype, 'cacheControl', 'max-age=3600'),
       r.created_at, r.created_at
from public.recipes r
join demo_recipe_rows d on d.id = r.id
cross join lateral (values
  (r.image_path, 'image/png'),
  (regexp_replace(r.image_path, '\.[^./]*$', '') || '.card.webp', 'image/webp')
) as o(name, mimetype)
where r.image_path is not null
on conflict (bucket_id, name) do nothing;

drop view demo_recipe_rows;
drop table demo_recipes;

-- Favourites and comments -------------------------------------------------------

insert into public.favorites (user_id, recipe_id)
select ('a0000000-0000-4000-8000-' || lpad(f.member::text, 12, '0'))::uuid,
       ('d0000000-0000-4000-8000-' || lpad(f.recipe::text, 12, '0'))::uuid
from (values
  (1, 2), (1, 3), (1, 6), (1, 12), (1, 26), (1, 37),
  (2, 1), (2, 3), (2, 7), (2, 12), (2, 22), (2, 35), (2, 42),
  (3, 1), (3, 3), (3, 12), (3, 16), (3, 29), (3, 44)
) as f(member, recipe)
on conflict (user_id, recipe_id) do nothing;

insert into public.comments (recipe_id, author_id, content, created_at)
select ('d0000000-0000-4000-8000-' || lpad(c.recipe::text, 12, '0'))::uuid,
       ('a0000000-0000-4000-8000-' || lpad(c.member::text, 12, '0'))::uuid,
       c.content,
       now() - c.recipe * interval '17 hours' + c.after
from (values
  (1, 2, 'Haben wir auf der Sommerfahrt für 30 Leute gemacht – alle Teller leer!', interval '3 hours'),
  (1, 3, 'Mit Apfelmus dazu noch besser.', interval '5 hours'),
  (1, 1, 'Danke! Apfelmus probiere ich beim nächsten Mal.', interval '6 hours'),
  (2, 1, 'Ich gebe immer noch einen Schuss Balsamico dazu.', interval '2 hours'),
  (3, 2, 'Der Spätzleteig muss wirklich Blasen werfen, sonst werden sie zäh.', interval '4 hours'),
  (3, 1, 'Bester Beweis, dass es ohne Fleisch geht.', interval '1 day'),
  (6, 1, 'Für die Kinder nehme ich nur die Hälfte der Currypaste.', interval '30 minutes'),
  (12, 1, 'Tipp: Teig schon nachmittags ansetzen, dann ist er zum Lagerfeuer perfekt.', interval '2 hours'),
  (12, 2, 'Mit Kräutern im Teig auch super.', interval '3 hours'),
  (16, 2, 'Etwas Zartbitterschokolade am Schluss macht es richtig rund.', interval '1 hour'),
  (22, 3, 'Mit Walnüssen im Teig ein Gedicht.', interval '8 hours'),
  (26, 3, 'Geröstete Kürbiskerne obendrauf!', interval '2 hours'),
  (29, 1, 'Die Kinder lieben es.', interval '20 minutes'),
  (35, 1, 'Gelingt jedes Mal.', interval '4 hours'),
  (37, 3, 'Nach der Nachtwanderung genau das Richtige.', interval '3 hours'),
  (44, 1, 'Wie früher bei Oma.', interval '1 hour')
) as c(recipe, member, content, after)
where not exists (select from public.comments);
drop table demo_members;
