// This part: the layer pass. Each pane is drawn as a mesh that holds everything it can
// show, in pane order: the polygon around its outline swept along its side face, or for a
// shatter cell its exact part of the unbroken picture. A second draw lays each pane's floor
// shadow as a strip along the floor line into the layer of the strongest shadows. The
// picture's lag behind the body moves the meshes' corners, so the meshes are cut into
// PANE_MESH_STEPS steps a side and follow the lag at that spacing. PANE_MAX_CORNERS, PANE_MESH_STEPS and
// PANE_SHADOW_STEPS come from the effect, which draws as many vertices as they need.
#ifdef FX_LAYER

#ifdef FX_VERTEX
flat out Piece layerPiece;
flat out vec2 layerExtent;
out vec2 layerUV;  // the point of the picture the vertex stands for

// Point b of ring r of the fan from the centre to the corners a and c. A point that two
// triangles share comes out the same to the bit in both, which keeps the mesh closed.
vec2 fanPoint( vec2 a, vec2 c, int r, int b )
{
	return ( float( r - b ) * a + float( b ) * c ) / float( PANE_MESH_STEPS );
}

// Corner `corner` (0..2) of triangle t of the mesh of a falling pane or a strip, in the
// units shardShape takes; false where the triangle is not drawn. First the fan over the
// outline's polygon, each of its triangles cut into PANE_MESH_STEPS rings; then the side
// face: every edge that faces the side shift swept along it.
bool outlineMeshPoint( Piece p, int mode, int t, int corner, out vec2 ln )
{
	const int S = PANE_MESH_STEPS;
	int n = outlineCorners( p, mode );
	int fan = PANE_MAX_CORNERS * S * S;
	ln = vec2( 0.0 );
	if( t < fan )
	{
		int k = t / ( S * S ), s = t % ( S * S );
		if( k >= n ) return false;
		int r = int( sqrt( float( s ) ) );
		int j = s - r * r;
		int b = j / 2;
		ivec2 ring[3] = j % 2 == 0 ? ivec2[3]( ivec2( r, b ), ivec2( r + 1, b ), ivec2( r + 1, b + 1 ) )
		                           : ivec2[3]( ivec2( r, b ), ivec2( r + 1, b + 1 ), ivec2( r, b + 1 ) );
		ln = fanPoint( outlineCorner( p, mode, k ), outlineCorner( p, mode, ( k + 1 ) % n ), ring[corner].x, ring[corner].y );
		return true;
	}
	t -= fan;
	int k = t / ( 2 * S );
	if( k >= n ) return false;
	vec2 a = outlineCorner( p, mode, k ), c = outlineCorner( p, mode, ( k + 1 ) % n );
	vec2 edge = c - a;
	if( dot( vec2( edge.y, -edge.x ), p.side ) <= 0.0 ) return false;
	int m = ( t % ( 2 * S ) ) / 2;
	// (step along the edge, 1 on the shifted side)
	ivec2 step[3] = t % 2 == 0 ? ivec2[3]( ivec2( m, 0 ), ivec2( m + 1, 0 ), ivec2( m + 1, 1 ) )
	                           : ivec2[3]( ivec2( m, 0 ), ivec2( m + 1, 1 ), ivec2( m, 1 ) );
	ln = fanPoint( a, c, S, step[corner].x ) + ( step[corner].y == 1 ? p.side : vec2( 0.0 ) );
	return true;
}

void fxLayerVertex()
{
	gl_Position = vec4( 2.0, 2.0, 2.0, 1.0 );  // outside the frame: the triangle is not drawn
	layerUV = vec2( 0.0 );
	layerExtent = vec2( 0.0 );
#ifdef PANE_MODE
	const int mode = PANE_MODE;
#else
	int mode = int( Mode + 0.5 );
#endif
	int N = int( Count + 0.5 );
	float Nf = float( N );
	int i = gl_InstanceID;
	Piece p = pieceT( min( i, 39 ) );
	layerPiece = p;
	if( i >= N || p.alpha <= 0.001 ) return;
	float cols = ceil( sqrt( Nf * ASPECT() ) );
	float rows = ceil( Nf / cols );
	vec2 cs = vec2( ASPECT(), 1.0 ) / vec2( cols, rows );
	vec2 ext = paneExtent( p, mode, Nf, cols, rows );
	layerExtent = ext;
	int t = gl_VertexID / 3, corner = gl_VertexID % 3;

	vec2 P;
	if( fxLayerMax > 0.5 )
	{
		vec4 box = shadowBox( p, ext );
		if( !( Floor > 0.5 && Shadow > 0.0 ) || box.z < box.x || t >= 2 * PANE_SHADOW_STEPS ) return;
		ivec2 q = t % 2 == 0 ? ivec2[3]( ivec2( 0, 0 ), ivec2( 1, 0 ), ivec2( 1, 1 ) )[corner]
		                     : ivec2[3]( ivec2( 0, 0 ), ivec2( 1, 1 ), ivec2( 0, 1 ) )[corner];
		float x = float( t / 2 + q.x ) / float( PANE_SHADOW_STEPS );
		P = vec2( box.x + ( box.z - box.x ) * x, q.y == 0 ? box.y : box.w );
	}
	else if( mode == 1 )
	{
		// Shatter's first quarter shows the cracked picture in place of the cells.
		if( fract( time * Rate ) < 0.25 ) return;
		int e = t / 10, f = t % 10;
		vec2 corners[12];
		if( e >= 9 || f + 2 >= shatterPiece( i, e, N, cols, rows, cs, corners ) ) return;
		P = paneToP( p, corners[corner == 0 ? 0 : f + corner] - p.home );
	}
	else
	{
		vec2 ln;
		if( !outlineMeshPoint( p, mode, t, corner, ln ) ) return;
		P = paneToP( p, ln * 2.0 * ext );
	}
	layerUV = toUV( P );
	gl_Position = vec4( fxLagged( layerUV ) * 2.0 - 1.0, 0.0, 1.0 );
}

#else
flat in Piece layerPiece;
flat in vec2 layerExtent;
in vec2 layerUV;

void fxLayerFragment()
{
#ifdef PANE_MODE
	const int mode = PANE_MODE;
#else
	int mode = int( Mode + 0.5 );
#endif
	Piece p = layerPiece;
	vec2 ext = layerExtent;
	vec2 P = toP( layerUV );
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
	// A shatter cell's mesh is exactly its part of the picture; other panes show their
	// outline, and beside it their side face: the back outline, shifted by the tilt.
	float inside = mode == 1 ? 0.01 : shardShape( ln, p, mode );
	float insideB = mode == 1 ? -1.0 : shardShape( ln - p.side, p, mode );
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
