// This part: the layer pass. Each pane is drawn as a mesh that holds everything it can
// show, in pane order: the polygon around its outline swept along its side face, or for a
// shatter cell its exact parts of the unbroken picture. A second draw lays each pane's floor
// shadow as a strip along the floor line into the layer of the strongest shadows. Every
// pixel is shaded where the picture's lag behind the body puts it, as in the main pass; a
// mesh grows by the most the lag can move what lies near it. PANE_MAX_CORNERS,
// PANE_STRIP_PIECES and PANE_SHADOW_STEPS come from the effect, which draws as many vertices
// as they need.
#ifdef FX_LAYER

// What the fragment stage takes of a pane, packed into few outputs so that any driver
// passes them: the pane and its half extent (packPane); how far the lag can move the part of
// the mesh (uv units) and, where it grew a shatter cell's part, that part's corner count;
// and two points per element: a falling pane's outline sectors and jag, or a shatter cell's
// part's corners in the unbroken picture.
#ifdef FX_VERTEX
#define LAYER_OUT flat out
#else
#define LAYER_OUT flat in
#endif
LAYER_OUT vec4 layerPane[4];
LAYER_OUT vec2 layerPart;
LAYER_OUT vec4 layerPoints[6];

// Point k of layerPoints.
vec2 layerPoint( int k ) { return k % 2 == 0 ? layerPoints[k / 2].xy : layerPoints[k / 2].zw; }

#ifdef FX_VERTEX
void packPane( Piece p, vec2 ext )
{
	layerPane[0] = vec4( p.pos, p.turn );
	layerPane[1] = vec4( p.home, p.side );
	layerPane[2] = vec4( p.flipCos, p.glint, p.sides, p.apothem );
	layerPane[3] = vec4( p.z, p.alpha, ext );
}

void packPoints( vec2 points[12] )
{
	for( int k = 0; k < 6; k++ ) layerPoints[k] = vec4( points[2 * k], points[2 * k + 1] );
}

// Corner c of a convex polygon (P units, counter-clockwise) between its neighbours before
// and after, moved out by `margin` (uv units, as the lag moves the output) along the bisector
// of its two edges, which keeps every edge `margin` further out in uv; very sharp corners
// move at most 16 margins.
vec2 grow( vec2 c, vec2 before, vec2 after, float margin )
{
	if( margin <= 0.0 ) return c;
	vec2 e0 = toUV( c ) - toUV( before ), e1 = toUV( after ) - toUV( c );
	vec2 n0 = normalize( vec2( e0.y, -e0.x ) ), n1 = normalize( vec2( e1.y, -e1.x ) );
	return toP( toUV( c ) + ( n0 + n1 ) * ( margin / max( 1.0 + dot( n0, n1 ), 2.0 / 256.0 ) ) );
}

// Corner k of the polygon of pane p's outline in the picture (P units), grown by `margin`.
vec2 outlineCornerP( Piece p, int mode, vec2 ext, int k, float margin )
{
	int n = outlineCorners( p, mode );
	vec2 c = paneToP( p, outlineCorner( p, mode, k ) * 2.0 * ext );
	if( margin <= 0.0 ) return c;
	return grow( c, paneToP( p, outlineCorner( p, mode, ( k + n - 1 ) % n ) * 2.0 * ext ),
	             paneToP( p, outlineCorner( p, mode, ( k + 1 ) % n ) * 2.0 * ext ), margin );
}

// Corner `corner` (0..2) of triangle t of the mesh of a falling pane or a strip, in the
// picture; false where the triangle is not drawn. First the fan over the outline's
// polygon, then the side face: every edge that faces the side shift swept along it.
bool outlineMeshPoint( Piece p, int mode, vec2 ext, int t, int corner, float margin, out vec2 P )
{
	int n = outlineCorners( p, mode );
	P = p.pos;
	if( t < PANE_MAX_CORNERS )
	{
		if( t >= n ) return false;
		if( corner > 0 ) P = outlineCornerP( p, mode, ext, ( t + corner - 1 ) % n, margin );
		return true;
	}
	t -= PANE_MAX_CORNERS;
	int k = t / 2;
	if( k >= n ) return false;
	vec2 a = outlineCornerP( p, mode, ext, k, margin ), c = outlineCornerP( p, mode, ext, ( k + 1 ) % n, margin );
	vec2 shift = paneToP( p, p.side * 2.0 * ext ) - p.pos;
	vec2 edge = c - a;
	// An edge about parallel to the shift has no side face worth a pixel beside it.
	if( dot( vec2( edge.y, -edge.x ), shift ) <= 1e-3 * length( edge ) * length( shift ) ) return false;
	// (end of the edge, 1 on the shifted side), counter-clockwise as every triangle of the
	// layer: the shifted side lies outside the edge.
	ivec2 end = t % 2 == 0 ? ivec2[3]( ivec2( 0, 0 ), ivec2( 1, 1 ), ivec2( 1, 0 ) )[corner]
	                       : ivec2[3]( ivec2( 0, 0 ), ivec2( 0, 1 ), ivec2( 1, 1 ) )[corner];
	P = ( end.x == 0 ? a : c ) + ( end.y == 1 ? shift : vec2( 0.0 ) );
	return true;
}

// The box (lower left, upper right; P units) that holds all a falling pane can show: its
// outline's polygon and that polygon shifted along the side face.
vec4 paneBox( Piece p, int mode, vec2 ext )
{
	vec2 shift = paneToP( p, p.side * 2.0 * ext ) - p.pos;
	vec2 lo = p.pos, hi = p.pos;
	for( int k = 0; k < PANE_MAX_CORNERS; k++ )
	{
		if( k >= outlineCorners( p, mode ) ) break;
		vec2 c = outlineCornerP( p, mode, ext, k, 0.0 );
		lo = min( lo, min( c, c + shift ) );
		hi = max( hi, max( c, c + shift ) );
	}
	return vec4( lo, hi );
}

// How far the lag can move what the output shows in the box (P units), in uv units.
float lagMargin( vec4 box )
{
	float cap = 0.02 * Inertia;  // the lag's limit
	float reach = fxLagReach( toUV( box.xy ) - cap, toUV( box.zw ) + cap );
	return reach <= 0.0 ? 0.0 : reach * 1.01 + PX() * 0.01;
}

// The part lo..hi of pane i's shadow box (lower left, upper right) where its shadow can be
// the strongest of all panes', within a margin for rounding. At a height off the floor line
// the shadows compare by their spread across and their strength: where two spread alike,
// one beats the other on a side of a point; where one spreads narrower, it can beat the
// other only between two points. Leaves the box empty (.z < .x) where the pane never shows.
vec4 shadowWhereStrongest( Piece p, int i, vec2 ext, vec4 box, int mode, int N, float cols, float rows )
{
	float fy = floorY();
	float spread = ext.x * ext.x * 1.2 + 1e-4;
	float strength = log( p.alpha ) - max( p.pos.y - fy, 0.0 ) * 4.0;
	float height = box.w - fy;
	for( int j = 0; j < 40; j++ )
	{
		if( j >= N ) break;
		Piece q = pieceT( j );
		if( j == i || q.alpha <= 0.001 ) continue;
		vec2 extJ = paneExtent( q, mode, float( N ), cols, rows );
		float spreadJ = extJ.x * extJ.x * 1.2 + 1e-4;
		float strengthJ = log( q.alpha ) - max( q.pos.y - fy, 0.0 ) * 4.0;
		// Pane i's log shadow less pane j's at x, at best over the box's height: a x^2 + b x + c.
		float a = 1.0 / spreadJ - 1.0 / spread;
		float b = 2.0 * p.pos.x / spread - 2.0 * q.pos.x / spreadJ;
		float c = strength - strengthJ - p.pos.x * p.pos.x / spread + q.pos.x * q.pos.x / spreadJ +
		          36.0 * height * height * max( a, 0.0 ) + 0.01;
		if( a == 0.0 )
		{
			if( b > 0.0 ) box.x = max( box.x, -c / b );
			else if( b < 0.0 ) box.z = min( box.z, -c / b );
			else if( c < 0.0 ) box.z = box.x - 1.0;
		}
		else if( a < 0.0 )
		{
			float disc = b * b - 4.0 * a * c;
			if( disc < 0.0 ) box.z = box.x - 1.0;
			else
			{
				float r0 = ( -b + sqrt( disc ) ) / ( 2.0 * a ), r1 = ( -b - sqrt( disc ) ) / ( 2.0 * a );
				box.x = max( box.x, min( r0, r1 ) );
				box.z = min( box.z, max( r0, r1 ) );
			}
		}
		if( box.z < box.x ) break;
	}
	return box;
}

// Corner k (0..3) of piece `piece` of a strip's mesh in the picture: (start, low side),
// (end, low side), (end, high side), (start, high side), along the strip's length `along` (0
// for x, 1 for y in its own units) over the box lo..hi around the strip and its side face.
vec2 stripCorner( Piece p, vec2 ext, vec2 lo, vec2 hi, int along, int piece, int k )
{
	int across = 1 - along;
	vec2 ln;
	ln[along] = lo[along] + ( hi[along] - lo[along] ) * float( k == 1 || k == 2 ? piece + 1 : piece ) /
	                           float( PANE_STRIP_PIECES );
	ln[across] = k >= 2 ? hi[across] : lo[across];
	return paneToP( p, ln * 2.0 * ext );
}

// The lag's margin of piece `piece` of a strip's mesh: the most the lag moves the output near
// it; 0 for pieces past the ends.
float stripPieceMargin( Piece p, vec2 ext, vec2 lo, vec2 hi, int along, int piece )
{
	if( piece < 0 || piece >= PANE_STRIP_PIECES ) return 0.0;
	vec2 c0 = stripCorner( p, ext, lo, hi, along, piece, 0 ), c1 = stripCorner( p, ext, lo, hi, along, piece, 1 );
	vec2 c2 = stripCorner( p, ext, lo, hi, along, piece, 2 ), c3 = stripCorner( p, ext, lo, hi, along, piece, 3 );
	return lagMargin( vec4( min( min( c0, c1 ), min( c2, c3 ) ), max( max( c0, c1 ), max( c2, c3 ) ) ) );
}

// Corner `corner` (0..2) of triangle t of a strip's mesh, in the picture, with the largest
// margin of its piece in `margin`; false where the triangle is not drawn. The mesh is the box
// around the strip and its side face in the strip's own units, cut across its length into
// PANE_STRIP_PIECES pieces. Every cut grows by the larger margin of its two pieces, each piece
// thus at least by its own on its long sides (and the end pieces at their ends): lag
// elsewhere along a long strip does not grow all of it, and two pieces meet at the same
// corners.
bool stripMeshPoint( Piece p, int mode, vec2 ext, int t, int corner, out vec2 P, out float margin )
{
	P = p.pos;
	margin = 0.0;
	int piece = t / 2;
	if( piece >= PANE_STRIP_PIECES ) return false;
	vec2 lo = vec2( -0.5 * 1.01 ) + min( p.side, vec2( 0.0 ) ), hi = vec2( 0.5 * 1.01 ) + max( p.side, vec2( 0.0 ) );
	int along = mode == 2 ? 0 : 1;
	float own = stripPieceMargin( p, ext, lo, hi, along, piece );
	float startCut = max( own, stripPieceMargin( p, ext, lo, hi, along, piece - 1 ) );
	float endCut = max( own, stripPieceMargin( p, ext, lo, hi, along, piece + 1 ) );
	margin = max( startCut, endCut );
	// Counter-clockwise: the corners go round the other way in vertical strips.
	int k = t % 2 == 0 ? ivec3( 0, 1, 2 )[corner] : ivec3( 0, 2, 3 )[corner];
	if( along == 1 && corner > 0 ) k = t % 2 == 0 ? ivec2( 2, 1 )[corner - 1] : ivec2( 3, 2 )[corner - 1];
	vec2 u = toUV( stripCorner( p, ext, lo, hi, along, piece, k ) );
	float cut = k == 1 || k == 2 ? endCut : startCut;
	if( cut > 0.0 )
	{
		// In uv, as the lag moves the output: the long sides move out along the cuts, the
		// ends of the strip along the long sides.
		vec2 length = normalize( toUV( stripCorner( p, ext, lo, hi, along, piece, 1 ) ) - toUV( stripCorner( p, ext, lo, hi, along, piece, 0 ) ) );
		vec2 width = normalize( toUV( stripCorner( p, ext, lo, hi, along, piece, 3 ) ) - toUV( stripCorner( p, ext, lo, hi, along, piece, 0 ) ) );
		float slide = cut / max( abs( length.x * width.y - length.y * width.x ), 0.1 );
		u += width * ( k >= 2 ? slide : -slide );
		if( piece == 0 && ( k == 0 || k == 3 ) ) u -= length * slide;
		if( piece == PANE_STRIP_PIECES - 1 && ( k == 1 || k == 2 ) ) u += length * slide;
	}
	P = toP( u );
	return true;
}

// Where cut j (0..PANE_SHADOW_STEPS) between the steps of a shadow's strip over `box` lies.
float shadowStepX( vec4 box, int j ) { return box.x + ( box.z - box.x ) * float( j ) / float( PANE_SHADOW_STEPS ); }

// The lag's margin of step `step` of a shadow's strip over `box`; 0 for steps past the ends.
float shadowStepMargin( vec4 box, int step )
{
	if( step < 0 || step >= PANE_SHADOW_STEPS ) return 0.0;
	return lagMargin( vec4( shadowStepX( box, step ), box.y, shadowStepX( box, step + 1 ), box.w ) );
}

void fxLayerVertex()
{
	gl_Position = vec4( 2.0, 2.0, 2.0, 1.0 );  // outside the frame: the triangle is not drawn
	layerPart = vec2( 0.0 );
	for( int k = 0; k < 6; k++ ) layerPoints[k] = vec4( 0.0 );
#ifdef PANE_MODE
	const int mode = PANE_MODE;
#else
	int mode = int( Mode + 0.5 );
#endif
	int N = int( Count + 0.5 );
	float Nf = float( N );
	int i = gl_InstanceID;
	Piece p = pieceT( min( i, 39 ) );
	if( i >= N || p.alpha <= 0.001 ) return;
	float cols = ceil( sqrt( Nf * ASPECT() ) );
	float rows = ceil( Nf / cols );
	vec2 cs = vec2( ASPECT(), 1.0 ) / vec2( cols, rows );
	vec2 ext = paneExtent( p, mode, Nf, cols, rows );
	packPane( p, ext );
	int t = gl_VertexID / 3, corner = gl_VertexID % 3;

	vec2 P;
	if( fxLayerMax > 0.5 )
	{
		vec4 box = shadowBox( p, ext );
		if( !( Floor > 0.5 && Shadow > 0.0 ) || box.z < box.x || t >= 2 * PANE_SHADOW_STEPS ) return;
		box = shadowWhereStrongest( p, i, ext, box, mode, N, cols, rows );
		if( box.z < box.x ) return;
		// Every cut between the strip's steps grows by the larger margin of its two steps, each
		// step thus at least by the most the lag moves the output near it, and two steps meet
		// at the same corners.
		int step = t / 2;
		ivec2 q = t % 2 == 0 ? ivec2[3]( ivec2( 0, 0 ), ivec2( 1, 0 ), ivec2( 1, 1 ) )[corner]
		                     : ivec2[3]( ivec2( 0, 0 ), ivec2( 1, 1 ), ivec2( 0, 1 ) )[corner];
		float own = shadowStepMargin( box, step );
		float startCut = max( own, shadowStepMargin( box, step - 1 ) );
		float endCut = max( own, shadowStepMargin( box, step + 1 ) );
		layerPart = vec2( max( startCut, endCut ), 0.0 );
		float cut = q.x == 0 ? startCut : endCut;
		float x = shadowStepX( box, step + q.x );
		if( step == 0 && q.x == 0 ) x -= cut * ASPECT();
		if( step == PANE_SHADOW_STEPS - 1 && q.x == 1 ) x += cut * ASPECT();
		box.yw += vec2( -cut, cut );
		P = vec2( x, q.y == 0 ? box.y : box.w );
	}
	else
	{
		// Shatter's first quarter shows the cracked picture in place of the cells.
		if( mode == 1 && fract( time * Rate ) < 0.25 ) return;
		float margin = mode == 0 ? lagMargin( paneBox( p, mode, ext ) ) : 0.0;
		layerPart = vec2( margin, 0.0 );
		if( mode >= 2 )
		{
			if( !stripMeshPoint( p, mode, ext, t, corner, P, margin ) ) return;
			layerPart = vec2( margin, 0.0 );
		}
		else if( mode == 1 )
		{
			int e = t / 10, f = t % 10;
			vec2 corners[12];
			int count = e < 9 ? shatterPiece( i, e, N, cols, rows, cs, corners ) : 0;
			if( f + 2 >= count ) return;
			// The part's corners where the cell has carried them.
			vec2 carried[12];
			vec4 box = vec4( 1e20, 1e20, -1e20, -1e20 );
			for( int k = 0; k < 12; k++ )
			{
				carried[k] = k < count ? paneToP( p, corners[k] - p.home ) : carried[0];
				box = vec4( min( box.xy, carried[k] ), max( box.zw, carried[k] ) );
			}
			// Each part grows by the lag near it only.
			margin = lagMargin( box );
			layerPart = vec2( margin, margin > 0.0 ? float( count ) : 0.0 );
			packPoints( corners );
			int k = corner == 0 ? 0 : f + corner;
			P = grow( carried[k], carried[( k + count - 1 ) % count], carried[( k + 1 ) % count], margin );
		}
		else
		{
			if( !outlineMeshPoint( p, mode, ext, t, corner, margin, P ) ) return;
			vec2 points[12];
			outlineSectors( p, points );
			packPoints( points );
		}
	}
	gl_Position = vec4( toUV( P ) * 2.0 - 1.0, 0.0, 1.0 );
}

#else
// The pane as packPane packed it, with what the fragment stage reads of it.
Piece unpackPane()
{
	Piece p;
	p.pos = layerPane[0].xy;
	p.turn = layerPane[0].zw;
	p.home = layerPane[1].xy;
	p.side = layerPane[1].zw;
	p.flipCos = layerPane[2].x;
	p.glint = layerPane[2].y;
	p.sides = layerPane[2].z;
	p.apothem = layerPane[2].w;
	p.z = layerPane[3].x;
	p.alpha = layerPane[3].y;
	return p;
}

// Whether hp of the unbroken picture lies in the convex polygon of a shatter cell's part
// (counter-clockwise): where the lag moves the picture, the cell's grown parts overlap and
// the pixel decides which one shows it.
bool inCornersOf( vec2 hp )
{
	int count = int( layerPart.y );
	for( int k = 0; k < 12; k++ )
	{
		if( k >= count ) break;
		vec2 a = layerPoint( k ), edge = layerPoint( ( k + 1 ) % count ) - a, d = hp - a;
		if( edge.x * d.y - edge.y * d.x < 0.0 ) return false;
	}
	return true;
}

void fxLayerFragment()
{
#ifdef PANE_MODE
	const int mode = PANE_MODE;
#else
	int mode = int( Mode + 0.5 );
#endif
	Piece p = unpackPane();
	vec2 ext = layerPane[3].zw;
	vec2 uv0 = fxLayerUV();
	// Where no lag reaches, the mesh did not grow.
	vec2 P = toP( layerPart.x > 0.0 ? uv0 - fxLag( uv0 ) : uv0 );
	if( fxLayerMax > 0.5 )
	{
		fragColor = vec4( paneShadow( p, ext, P ) );
		return;
	}

	float fl = p.flipCos;
	float fore = max( abs( fl ), 0.08 );  // how much of the pane faces the viewer
	vec2 l = paneLocal( p, P );
	vec2 ln = l / ( 2.0 * ext );
	// Pixel-wide lines (rim, highlights) are sized against the pane's longer side: a
	// vertical strip's lines stay as thin as a horizontal strip's.
	float line = PX() / max( max( ext.x, ext.y ), 1e-3 );
	// A shatter cell's mesh is exactly its part of the picture unless the lag grew it;
	// other panes show their outline, and beside it their side face: the back outline,
	// shifted by the tilt.
	float inside, insideB = -1.0;
	if( mode == 1 )
		inside = inCornersOf( p.home + l ) ? 0.01 : -1.0;
	else
	{
		vec2 sectors[7];
		for( int k = 0; k < 7; k++ ) sectors[k] = layerPoint( k );
		inside = shardShape( ln, p, mode, sectors, layerPoint( 7 ) );
		insideB = shardShape( ln - p.side, p, mode, sectors, layerPoint( 7 ) );
	}
	if( inside > 0.0 )
	{
		setFrost( fxFragCoord() );
		fragColor = paneGlass( p, mode, l, ln, inside, fl, fore, line );
	}
	else if( insideB > 0.0 && Thickness > 0.0 )
		fragColor = sideFace( p, insideB, p.side, line );
	else
		discard;
}
#endif

#endif
