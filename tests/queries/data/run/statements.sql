-- only for search
SELECT DISTINCT VxTstVorgangView.Name as Name 
FROM VxTstVorgangView VxTstVorgangView
WHERE VxTstVorgangView.Ort = 'Bonn'
ORDER BY VxTstVorgangView.Name
-- aggregate with grouping
SELECT DISTINCT VxTstVorgangView.Name as Name,SUM(VxTstVorgangView.Betrag) as Summe 
FROM VxTstVorgangView VxTstVorgangView
GROUP BY VxTstVorgangView.Name
ORDER BY VxTstVorgangView.Name, SUM(VxTstVorgangView.Betrag)
-- embedded with key attribute
SELECT DISTINCT t1.Name as Name,SUM(t1.Betrag) as Summe 
FROM 
(SELECT DISTINCT PersonId as a<id>,VxTstVorgangView.Name as Name,VxTstVorgangView.Betrag as Betrag,BenutzerId as BenutzerId 
FROM VxTstVorgangView VxTstVorgangView
) t1
WHERE t1.Name < 'M' AND ( t1.BenutzerId = 4 OR t1.BenutzerId  IS NULL )
GROUP BY t1.Name
ORDER BY t1.Name, SUM(t1.Betrag)
-- wildcards
SELECT DISTINCT VxTstVorgangView.Name as Name 
FROM VxTstVorgangView VxTstVorgangView
WHERE VxTstVorgangView.Name LIKE '%10%_%'
ORDER BY VxTstVorgangView.Name
-- memo equal as LIKE, less dropped
SELECT DISTINCT VxTstVorgangView.Name as Name,VxTstVorgangView.Notiz as Notiz 
FROM VxTstVorgangView VxTstVorgangView
WHERE VxTstVorgangView.Notiz LIKE 'Müller%'
ORDER BY VxTstVorgangView.Name
-- NULL and NOT NULL without value
SELECT DISTINCT VxTstVorgangView.Name as Name,VxTstVorgangView.Betrag as Betrag 
FROM VxTstVorgangView VxTstVorgangView
WHERE VxTstVorgangView.Betrag  IS NULL OR VxTstVorgangView.Name  IS NOT NULL
ORDER BY VxTstVorgangView.Name, VxTstVorgangView.Betrag
-- user restriction last
SELECT DISTINCT VxTstVorgangView.Name as Name 
FROM VxTstVorgangView VxTstVorgangView
WHERE ( VxTstVorgangView.Name = 'a' OR VxTstVorgangView.Name <> 'b' ) AND ( VxTstVorgangView.BenutzerId = 4 OR VxTstVorgangView.BenutzerId  IS NULL )
ORDER BY VxTstVorgangView.Name
